# A sharing self-test after launch ("--test-sdileni", "--test-video-odkaz", "--test-zive-soubor") through the
# built program against the fake service program, with a private home (stored login token) and temporary
# folder. Called by ctest:
#   cmake -DEXE=<program> -DSLUZBA=<tyrka_fake_service> -DSLOZKA=<work folder> "-DARGS=a;<film>;c"
#         "-DVZOR=<regular expression>" -P SpustSdileni.cmake
# The word <film> in ARGS stands for a 20 MiB movie made here. Fails unless the program ends with status 0
# and its report file matches VZOR as a whole.
cmake_policy(SET CMP0053 NEW)
file(REMOVE_RECURSE "${SLOZKA}")
file(MAKE_DIRECTORY "${SLOZKA}/home/.config/zrm-tyrka" "${SLOZKA}/tmp" "${SLOZKA}/data")
set(ENV{HOME} "${SLOZKA}/home")
set(ENV{TMPDIR} "${SLOZKA}/tmp")
set(ENV{XDG_CONFIG_HOME} "${SLOZKA}/home/.config")
unset(ENV{ZRM_TYRKA_TOKEN_SOUBOR})
file(WRITE "${SLOZKA}/home/.config/zrm-tyrka/token" "token-testu\n")

set(film "${SLOZKA}/data/film.mov")
set(argumenty)
foreach(a IN LISTS ARGS)
  if(a STREQUAL "<film>")
    execute_process(COMMAND ffmpeg -nostdin -y -loglevel error -f lavfi -i "testsrc2=s=1280x720:r=10" -t 1.5
                            -c:v rawvideo -pix_fmt yuv420p "${film}"
                    RESULT_VARIABLE stav)
    if(NOT stav EQUAL 0)
      message(FATAL_ERROR "ffmpeg: status ${stav}")
    endif()
    set(a "${film}")
  endif()
  list(APPEND argumenty "${a}")
endforeach()

execute_process(COMMAND "${SLUZBA}" --adresa-do "${SLOZKA}/adresa" --token token-testu -- "${EXE}" ${argumenty}
                OUTPUT_VARIABLE vystup ERROR_VARIABLE chyby RESULT_VARIABLE stav TIMEOUT 240)
# The report lies in the program's per-user temporary folder.
set(zprava "")
file(GLOB soubory "${SLOZKA}/tmp/zrm-tyrka-*/zrm-tyrka-test.txt")
if(soubory)
  list(GET soubory 0 soubor)
  file(READ "${soubor}" zprava)
endif()
message("${zprava}")
if(NOT stav EQUAL 0 OR NOT zprava MATCHES "^${VZOR}$")
  message(FATAL_ERROR "${argumenty}: status ${stav}, report '${zprava}'\n${vystup}\n${chyby}")
endif()
