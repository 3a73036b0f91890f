# "--test-zive" through the built program against the fake service program with its live routes, with a
# private home (stored login token), the test engine and a half-minute meeting made here. Called by ctest:
#   cmake -DEXE=<program> -DSLUZBA=<tyrka_fake_service> -DSLOZKA=<work folder> -P SpustZive.cmake
# Fails unless the program ends with status 0, every line reached the service and the session was closed.
cmake_policy(SET CMP0053 NEW)
file(REMOVE_RECURSE "${SLOZKA}")
file(MAKE_DIRECTORY "${SLOZKA}/home/.config/zrm-tyrka" "${SLOZKA}/tmp" "${SLOZKA}/vstup")
set(ENV{HOME} "${SLOZKA}/home")
set(ENV{TMPDIR} "${SLOZKA}/tmp")
set(ENV{XDG_CONFIG_HOME} "${SLOZKA}/home/.config")
set(ENV{ZRM_TEST_MOTOR} "tony")
unset(ENV{ZRM_TYRKA_TOKEN_SOUBOR})
file(WRITE "${SLOZKA}/home/.config/zrm-tyrka/token" "token-testu\n")

# The microphone speaks (440 Hz) at 0 s of every 6 s, the far side (880 Hz) at 3 s.
foreach(stopa IN ITEMS "mic;440;lt(mod(t,6),1.5)" "system;880;between(mod(t,6),3,4.5)")
  list(GET stopa 0 nazev)
  list(GET stopa 1 hz)
  list(GET stopa 2 hlas)
  execute_process(COMMAND ffmpeg -nostdin -y -loglevel error -f lavfi -i "sine=f=${hz}:r=48000:d=30"
                          -af "volume='0.6*${hlas}':eval=frame" "${SLOZKA}/vstup/${nazev}.m4a"
                  RESULT_VARIABLE stav)
  if(NOT stav EQUAL 0)
    message(FATAL_ERROR "ffmpeg: status ${stav}")
  endif()
endforeach()

execute_process(COMMAND "${SLUZBA}" --zive --token token-testu -- "${EXE}" --test-zive "${SLOZKA}/vstup"
                        "${SLOZKA}/ven" 0.5 10
                OUTPUT_VARIABLE vystup ERROR_VARIABLE chyby RESULT_VARIABLE stav TIMEOUT 240)
message("${vystup}")
if(NOT stav EQUAL 0)
  message(FATAL_ERROR "status ${stav}\n${chyby}")
endif()
if(NOT vystup MATCHES "živě: sezení z1, doručeno ([0-9]+)/([0-9]+) řádků, zpoždění řečeno -> server: medián -?[0-9]+ s, max -?[0-9]+ s, min -?[0-9]+ s\n")
  message(FATAL_ERROR "no delivery line")
endif()
set(doruceno "${CMAKE_MATCH_1}")
set(pocetRadku "${CMAKE_MATCH_2}")
if(NOT doruceno EQUAL pocetRadku OR pocetRadku LESS 5)
  message(FATAL_ERROR "delivered ${doruceno} of ${pocetRadku}")
endif()
if(NOT vystup MATCHES "živě: server má ${pocetRadku} řádků, běží: false\n")
  message(FATAL_ERROR "the service's count differs or the session still runs")
endif()
