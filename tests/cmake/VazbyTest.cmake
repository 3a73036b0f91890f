cmake_minimum_required(VERSION 3.25)
# Runs the link check on the fixture tree (vazby/) once per case and checks that it passes or fails as it should,
# naming the offending link. cmake -DZDROJ=<this folder> -DVAZBY=<cmake/Vazby.cmake> -DPRACOVNI=<scratch> -P …
# case | extra link (user,PUBLIC|PRIVATE,used) | tolerated edges | expected: OK or a regular expression
set(pripady
  "povolene|||OK"
  "jadro_na_jadro|beta,PUBLIC,alfa||beta \\(core of beta\\) links alfa \\(core of alfa\\)"
  "jadro_soukrome|beta,PRIVATE,alfa||beta \\(core of beta\\) links alfa \\(core of alfa\\)"
  "ui_na_ui|beta_ui,PUBLIC,alfa_ui||beta_ui \\(widgets of beta\\) links alfa_ui \\(widgets of alfa\\)"
  "ui_na_cizi_jadro|beta_ui,PUBLIC,alfa||beta_ui \\(widgets of beta\\) links alfa \\(core of alfa\\)"
  "jadro_na_skladbu|alfa,PUBLIC,app||alfa \\(core of alfa\\) links app \\(the application's composition \\(app\\)\\)"
  "zaklad_na_podsystem|base,PUBLIC,alfa||base \\(shared foundation base\\) links alfa"
  "ui_kit_na_ui|ui_kit,PUBLIC,beta_ui||ui_kit \\(shared foundation ui-kit\\) links beta_ui"
  "tolerovana|beta_ui,PUBLIC,alfa_ui|beta_ui->alfa_ui|OK"
  "tolerovana_jina_ne|beta_ui,PUBLIC,alfa|beta_ui->alfa_ui|beta_ui \\(widgets of beta\\) links alfa \\(core of alfa\\)")
set(chyby 0)
file(REMOVE_RECURSE "${PRACOVNI}")
foreach(p IN LISTS pripady)
  string(REPLACE "|" ";" casti "${p}")
  list(GET casti 0 nazev)
  list(GET casti 1 vazba)
  list(GET casti 2 povolene)
  list(GET casti 3 cekam)
  string(REPLACE "," ";" vazba "${vazba}")
  # One build folder for all cases: the compiler is found once, each case only configures again.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${ZDROJ}/vazby" -B "${PRACOVNI}" "-DTYRKA_VAZBY=${VAZBY}" "-DVAZBA=${vazba}"
            "-DPOVOLENE=${povolene}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE vystup ERROR_VARIABLE vystup)
  if(cekam STREQUAL "OK")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${nazev}: the check failed where it should pass:\n${vystup}")
      math(EXPR chyby "${chyby} + 1")
    endif()
  elseif(rc EQUAL 0)
    message(SEND_ERROR "${nazev}: the check let a forbidden link through:\n${vystup}")
    math(EXPR chyby "${chyby} + 1")
  elseif(NOT vystup MATCHES "Forbidden links between subsystems" OR NOT vystup MATCHES "${cekam}")
    message(SEND_ERROR "${nazev}: the check failed without naming the link (expected /${cekam}/):\n${vystup}")
    math(EXPR chyby "${chyby} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${PRACOVNI}")
if(chyby GREATER 0)
  message(FATAL_ERROR "${chyby} case(s) of the link check went wrong")
endif()
