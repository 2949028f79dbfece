# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping, a std::vector, in every
# processed block (ClientBufferMapperData::setUpInputChannels in juce_VST3Common.h): one allocation
# on the audio thread per block. No bus layout avoids it, since an effect needs an input bus. The
# VST3 target therefore compiles against a copy of that one header, taken from the installed module
# at configure time into the build folder, in which the mapping is read by reference; nothing else
# in the copy differs. Only the VST3 wrapper includes the header, and only in this target.
#
# Usage: q19_read_vst3_channel_mappings_by_reference(<VST3 target>)
function(q19_read_vst3_channel_mappings_by_reference target)
    get_target_property(modules_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${modules_path}/${header}")
    set(copy_root "${CMAKE_CURRENT_BINARY_DIR}/juce_vst3_channel_mapping")
    set(copying_line "const auto mapping = map[busIndex];")

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    file(READ "${original}" text)
    string(REPLACE "${copying_line}" "const auto& mapping = map[busIndex];" changed "${text}")

    if(changed STREQUAL text)
        message(STATUS "${original} no longer copies a channel mapping per block; the VST3 wrapper uses it as it is")
        return()
    endif()

    # CMake reads line ends of CR LF as LF; the copy keeps the module's own.
    file(SIZE "${original}" bytes)
    string(LENGTH "${text}" characters)
    if(bytes GREATER characters)
        string(REPLACE "\n" "\r\n" changed "${changed}")
    endif()

    file(WRITE "${copy_root}/${header}.new" "${changed}")
    file(COPY_FILE "${copy_root}/${header}.new" "${copy_root}/${header}" ONLY_IF_DIFFERENT)
    file(REMOVE "${copy_root}/${header}.new")
    target_include_directories(${target} BEFORE PRIVATE "${copy_root}")
endfunction()
