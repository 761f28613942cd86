# Runs `npm ci` in DIR unless node_modules already matches package-lock.json,
# then records the lock file it installed from.
set(lock ${DIR}/package-lock.json)
set(stamp ${DIR}/node_modules/.larkspindle-lock-stamp)
if(EXISTS ${stamp})
    file(READ ${lock} lock_text)
    file(READ ${stamp} stamp_text)
    if(lock_text STREQUAL stamp_text)
        file(TOUCH ${stamp})
        return()
    endif()
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${DIR}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${DIR}")
endif()
file(COPY_FILE ${lock} ${stamp})
file(TOUCH ${stamp})
