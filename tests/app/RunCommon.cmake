# What the run scripts share: the variables a script needs, and a fresh work folder holding a copy of the
# sample data for the program to run in, headless.
#   include(${CMAKE_CURRENT_LIST_DIR}/RunCommon.cmake)

# Fails the script when one of the variables is not set.
macro(kiv_run_require script)
    foreach(var ${ARGN})
        if(NOT DEFINED ${var})
            message(FATAL_ERROR "${script}: ${var} is not set")
        endif()
    endforeach()
endmacro()

# WORK emptied, every file of DATA copied into it (none with NO_DATA), and the host headless. LOAD names a save
# file copied in besides, for a run that loads it (none when empty).
function(kiv_run_fresh_work)
    cmake_parse_arguments(arg "NO_DATA" "LOAD" "" ${ARGN})
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK})
    if(NOT arg_NO_DATA)
        file(GLOB data_files ${DATA}/*)
        file(COPY ${data_files} DESTINATION ${WORK})
    endif()
    if(arg_LOAD)
        if(NOT EXISTS ${arg_LOAD})
            message(FATAL_ERROR "no save file ${arg_LOAD} to load")
        endif()
        file(COPY ${arg_LOAD} DESTINATION ${WORK})
    endif()
    set(ENV{KIV_HOST} headless)
endfunction()
