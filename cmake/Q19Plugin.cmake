# The plug-in: one shared-code static library (target Q19Zarith) linked by the VST3, LV2 and
# Standalone formats, the tests and the benchmarks.

include(${CMAKE_CURRENT_LIST_DIR}/Q19Lv2Describe.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Q19Precompiled.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Q19Batches.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Q19Vst3ChannelMapping.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Q19PluginHost.cmake)

set(Q19_LV2_URI "https://orvane.com/plugins/q19-zarith")

juce_add_plugin(Q19Zarith
    PRODUCT_NAME "Q19 Zarith"
    COMPANY_NAME "Orvane"
    COMPANY_WEBSITE "https://orvane.com"
    BUNDLE_ID "com.orvane.q19zarith"
    PLUGIN_MANUFACTURER_CODE Orvn
    PLUGIN_CODE Vk3m
    DESCRIPTION "Analog-modelled channel processor"
    FORMATS VST3 LV2 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx EQ Dynamics
    LV2URI "${Q19_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Debian's JUCE defines the LV2 URI from the product name unless it is defined first.
get_target_property(q19_lv2_uri Q19Zarith JUCE_LV2URI)
target_compile_definitions(Q19Zarith PUBLIC JucePlugin_LV2URI="${q19_lv2_uri}")

# The VST3 wrapper processes blocks without allocating.
q19_read_vst3_channel_mappings_by_reference(Q19Zarith_VST3)

# Every source under src/ belongs to the shared code.
file(GLOB_RECURSE q19_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h")
target_sources(Q19Zarith PRIVATE ${q19_sources})

target_include_directories(Q19Zarith PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
q19_precompile_headers(Q19Zarith)
q19_configure_juce_module_sources()

# The window's side of JUCE's X11 event loop needs JUCE's declarations of its X11 window system,
# which come with the X headers: that file compiles alone, without the precompiled header.
set_source_files_properties(src/gui-shared/X11Events.cpp PROPERTIES
    COMPILE_DEFINITIONS JUCE_GUI_BASICS_INCLUDE_XHEADERS=1
    SKIP_PRECOMPILE_HEADERS ON)

include(${CMAKE_CURRENT_LIST_DIR}/Q19Pictures.cmake)
q19_compile_in_batches(Q19Zarith 8)

target_compile_definitions(Q19Zarith PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# GCC 12 reports a false dangling pointer inside JUCE 7.0.5's ListenerList iteration.
target_compile_options(Q19Zarith PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

include(${CMAKE_CURRENT_LIST_DIR}/Q19Resources.cmake)

# The window reads its film strips row by row with libpng (the PNG library JUCE uses here too), or
# frame by frame with zlib where a strip is stored for that.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

target_link_libraries(Q19Zarith
    PRIVATE
        Q19Resources
        PNG::PNG
        ZLIB::ZLIB
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
    PUBLIC
        juce::juce_recommended_warning_flags)
