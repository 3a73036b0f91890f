# Runs last in `cmake --install`: the desktop entry (its Exec names the launcher inside the prefix, quoted
# as the desktop-entry format wants) and the installation's record beside the bundle.
set(_tyrka_koren "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_tyrka_spoustec "${CMAKE_INSTALL_PREFIX}/bin/uxo-tyrka")

# Inside a quoted Exec argument ", `, $ and \ take a backslash, and the value's own escaping doubles every
# backslash; a percent sign would start a field code. TryExec is a plain string.
string(REPLACE [[\]] [[\\\\]] _e "${_tyrka_spoustec}")
string(REPLACE [["]] [[\\"]] _e "${_e}")
string(REPLACE [[`]] [[\\`]] _e "${_e}")
string(REPLACE [[$]] [[\\$]] _e "${_e}")
string(REPLACE [[%]] [[%%]] _e "${_e}")
set(TYRKA_EXEC "\"${_e}\"")
string(REPLACE [[\]] [[\\]] TYRKA_TRYEXEC "${_tyrka_spoustec}")
configure_file("${TYRKA_INSTALACE_ZDROJ}/cz.zubrovnik.tyrka.desktop.in"
               "${TYRKA_INSTALACE_DOCASNE}/cz.zubrovnik.tyrka.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${TYRKA_INSTALACE_DOCASNE}/cz.zubrovnik.tyrka.desktop")

string(CONCAT _tyrka_text "# Uxo Týrka: what this installation put outside lib/uxo-tyrka and the folders it made; make uninstall\n"
                     "# removes these files, the whole lib/uxo-tyrka and then the folders that are empty again.\n"
                     "soubor bin/uxo-tyrka\n"
                     "soubor share/applications/cz.zubrovnik.tyrka.desktop\n"
                     "soubor share/icons/hicolor/scalable/apps/cz.zubrovnik.tyrka.svg\n")
foreach(_s IN LISTS TYRKA_NOVE_SLOZKY)
  string(APPEND _tyrka_text "slozka ${_s}\n")
endforeach()
file(WRITE "${_tyrka_koren}/lib/uxo-tyrka/instalace.txt" "${_tyrka_text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/lib/uxo-tyrka/instalace.txt")
message(STATUS "Installed: ${_tyrka_koren}/lib/uxo-tyrka/instalace.txt")
