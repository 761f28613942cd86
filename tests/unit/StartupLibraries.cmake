# Fails when the program itself links Qt WebEngine, Qt Quick or QML: those come
# with the rich editor's library when the first editor opens, never at start-up.
# Usage: cmake -DPROGRAM=<path of the larkspindle executable> -P StartupLibraries.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ldd could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "libQt6(WebEngine|Quick|Qml)[A-Za-z]*\\.so" mapped "${libraries}")
if(mapped)
    list(REMOVE_DUPLICATES mapped)
    message(FATAL_ERROR "${PROGRAM} loads at start-up: ${mapped}")
endif()
message(STATUS "no web engine, Quick or QML library at start-up")
