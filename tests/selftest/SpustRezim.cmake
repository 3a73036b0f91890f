# Runs the program in one of its self-test modes with a private home and temporary folder, and
# fails unless it ends with the expected status. Called by ctest:
#   cmake -DEXE=<program> -DSLOZKA=<work folder> -DOCEKAVANY=<status> "-DARGS=a;b;c" -P SpustRezim.cmake
# The word <slozka> in ARGS stands for a fresh folder inside the work folder.
cmake_policy(SET CMP0053 NEW)
file(REMOVE_RECURSE "${SLOZKA}")
file(MAKE_DIRECTORY "${SLOZKA}/home" "${SLOZKA}/tmp" "${SLOZKA}/data")
set(ENV{HOME} "${SLOZKA}/home")
set(ENV{TMPDIR} "${SLOZKA}/tmp")
set(ENV{XDG_CONFIG_HOME} "${SLOZKA}/home/.config")
unset(ENV{ZRM_SERVER})
set(argumenty)
foreach(a IN LISTS ARGS)
  string(REPLACE "<slozka>" "${SLOZKA}/data" a "${a}")
  list(APPEND argumenty "${a}")
endforeach()
execute_process(COMMAND "${EXE}" ${argumenty} RESULT_VARIABLE stav TIMEOUT 240)
if(NOT "${stav}" STREQUAL "${OCEKAVANY}")
  message(FATAL_ERROR "${EXE} ${argumenty}: status ${stav}, expected ${OCEKAVANY}")
endif()
