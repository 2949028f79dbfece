# Our sources compile in batches: the files of one folder are included into a few batch sources of
# at most a given number of files each. Every file of ours reads much the same JUCE headers (parsed,
# or loaded from a precompiled header) and compiles much the same inline code from them; a batch
# does both once for all its files.
#
# CMake's own unity build includes each file by its absolute path, which a compiler cache shared by
# several clones can never match; these batch sources name the files relative to the project, so a
# fresh clone still finds its batches in the cache.
#
# Files with compile settings of their own compile alone. Files of one folder may share a batch, so
# the names in their anonymous namespaces must differ.
#
# q19_compile_in_batches(<target> <most files per batch>), in the folder that defines the target.
function(q19_compile_in_batches target batch_size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(folders "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_project)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
        set(own_settings "")
        foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value "${path}" ${property})
            if(value)
                set(own_settings "${property}")
            endif()
        endforeach()
        if(path MATCHES "\\.cpp$" AND in_project AND NOT generated AND NOT own_settings)
            file(RELATIVE_PATH relative_path "${PROJECT_SOURCE_DIR}" "${path}")
            get_filename_component(folder "${relative_path}" DIRECTORY)
            string(MAKE_C_IDENTIFIER "${folder}" folder_id)
            list(APPEND folders ${folder_id})
            list(APPEND files_${folder_id} "${relative_path}")
            set_source_files_properties("${path}" PROPERTIES HEADER_FILE_ONLY ON)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)

    set(batch_sources "")
    foreach(folder_id IN LISTS folders)
        list(SORT files_${folder_id})
        list(LENGTH files_${folder_id} count)
        # As few batches as the size allows, filled evenly.
        math(EXPR batches "(${count} + ${batch_size} - 1) / ${batch_size}")
        set(index 0)
        foreach(relative_path IN LISTS files_${folder_id})
            math(EXPR batch "${index} * ${batches} / ${count}")
            string(APPEND includes_${folder_id}_${batch} "#include \"${relative_path}\"\n")
            math(EXPR index "${index} + 1")
        endforeach()
        math(EXPR last "${batches} - 1")
        foreach(batch RANGE ${last})
            set(batch_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/${folder_id}_${batch}.cpp")
            # Written only when its list changes, so configuring again rebuilds nothing.
            file(CONFIGURE OUTPUT "${batch_source}" CONTENT "${includes_${folder_id}_${batch}}" @ONLY)
            list(APPEND batch_sources "${batch_source}")
        endforeach()
    endforeach()

    set_source_files_properties(${batch_sources} PROPERTIES INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}")
    target_sources(${target} PRIVATE ${batch_sources})
    # GCC takes a type of an anonymous namespace used by a class in an included file for one that
    # could reach other translation units; a batch source is the only one that includes these files.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
