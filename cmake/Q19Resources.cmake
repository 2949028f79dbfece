# Resources embedded in the module and loaded from memory: the factory Default preset and the
# window's fonts. tools/make_factory_default.py writes the preset file; the fonts are Inter Medium
# and Inter Bold from Debian's fonts-inter, unchanged (resources/fonts/LICENSE-Inter.txt).
juce_add_binary_data(Q19Resources
    HEADER_NAME Q19Resources.h
    NAMESPACE Q19Resources
    SOURCES
        "${CMAKE_CURRENT_LIST_DIR}/../resources/FactoryDefault.Q19Preset"
        "${CMAKE_CURRENT_LIST_DIR}/../resources/fonts/Inter-Medium.otf"
        "${CMAKE_CURRENT_LIST_DIR}/../resources/fonts/Inter-Bold.otf")
