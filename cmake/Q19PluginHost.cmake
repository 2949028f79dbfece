# Programs that load the built plug-in through JUCE's own hosting classes, as a host application
# does: they are built on JUCE alone and never link the plug-in's shared code.

# Usage: q19_juce_host_configuration(<target> [more definitions...]) gives the target the plug-in's
# JUCE configuration (Debian's JUCE lacks some libraries), taken from the plug-in's public
# definitions so that the two cannot drift apart; the application kind and the hosted formats are
# the caller's.
function(q19_juce_host_configuration target)
    get_target_property(configuration Q19Zarith INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER configuration INCLUDE REGEX "^JUCE_")
    list(FILTER configuration EXCLUDE REGEX "^JUCE_STANDALONE_APPLICATION")
    target_compile_definitions(${target} PRIVATE ${configuration} ${ARGN})
    target_link_libraries(${target} PRIVATE juce::juce_audio_processors juce::juce_recommended_warning_flags)
endfunction()
