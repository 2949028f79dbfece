# The program the LV2 build step runs to write the bundle's description. JUCE makes its own only
# when no target of this name exists, so ours must be defined before the plug-in.
add_executable(juce_lv2_helper "${CMAKE_CURRENT_LIST_DIR}/../tools/lv2-describe/DescribePluginMain.cpp")
target_include_directories(juce_lv2_helper PRIVATE
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2")
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS})
