# "--test-video-dohon <movie> 12" through the built program against the fake service program, with a private
# home (stored login token) and temporary folder. Called by ctest:
#   cmake -DEXE=<program> -DSLUZBA=<tyrka_fake_service> -DSLOZKA=<work folder> -P SpustDohon.cmake
# Fails unless the program ends with status 0 and its last line is "VŠE OK".
cmake_policy(SET CMP0053 NEW)
file(REMOVE_RECURSE "${SLOZKA}")
file(MAKE_DIRECTORY "${SLOZKA}/home/.config/zrm-tyrka" "${SLOZKA}/tmp" "${SLOZKA}/data")
set(ENV{HOME} "${SLOZKA}/home")
set(ENV{TMPDIR} "${SLOZKA}/tmp")
set(ENV{XDG_CONFIG_HOME} "${SLOZKA}/home/.config")
unset(ENV{ZRM_TYRKA_TOKEN_SOUBOR})
file(WRITE "${SLOZKA}/home/.config/zrm-tyrka/token" "token-testu\n")

# A movie of about 20 MiB: uncompressed frames, so that 12 MiB of it hold three pieces.
set(film "${SLOZKA}/data/film.mov")
execute_process(COMMAND ffmpeg -nostdin -y -loglevel error -f lavfi -i "testsrc2=s=1280x720:r=10" -t 1.5
                        -c:v rawvideo -pix_fmt yuv420p "${film}"
                RESULT_VARIABLE stav)
if(NOT stav EQUAL 0)
  message(FATAL_ERROR "ffmpeg: status ${stav}")
endif()

execute_process(COMMAND "${SLUZBA}" --adresa-do "${SLOZKA}/adresa" --token token-testu --
                        "${EXE}" --test-video-dohon "${film}" 12
                OUTPUT_VARIABLE vystup ERROR_VARIABLE chyby RESULT_VARIABLE stav TIMEOUT 240)
message("${vystup}")
string(STRIP "${vystup}" vystup)
string(REGEX REPLACE ".*\n" "" posledni "${vystup}")
if(NOT stav EQUAL 0 OR NOT posledni STREQUAL "VŠE OK")
  message(FATAL_ERROR "--test-video-dohon: status ${stav}, last line '${posledni}'\n${chyby}")
endif()
