# Resources embedded in the module and loaded from memory: the factory Default preset.
# tools/make_factory_default.py writes the preset file.
juce_add_binary_data(Q19Resources
    HEADER_NAME Q19Resources.h
    NAMESPACE Q19Resources
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/../resources/FactoryDefault.Q19Preset")
