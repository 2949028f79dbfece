# Parsing JUCE's module headers is most of the cost of compiling one of our sources. Each target of
# ours parses them once into a precompiled header that all of its sources share; JUCE's own module
# sources configure the modules themselves before including them, so they are compiled without it.

set(q19_precompiled_headers
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>)

# Usage: q19_precompile_headers(<target> [more headers...]), in the folder that defines the target.
function(q19_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${q19_precompiled_headers} ${ARGN})
endfunction()

# The module sources JUCE adds to the shared code: source file properties belong to the folder that
# defines the target, so this runs there. An AddressSanitizer build checks our code, not JUCE's:
# the modules compile without its instrumentation, which costs most of that build's time.
function(q19_configure_juce_module_sources)
    get_target_property(modules_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    file(GLOB juce_module_sources "${modules_path}/*/*.cpp" "${modules_path}/*/*.c")
    set_source_files_properties(${juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    if(Q19_SANITIZE MATCHES "address")
        set_source_files_properties(${juce_module_sources} PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
    endif()
endfunction()
