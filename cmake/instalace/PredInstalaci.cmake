# Runs first in `cmake --install`: notes which folders outside lib/uxo-tyrka do not exist yet, so that the
# uninstall removes exactly the folders this installation made (when they are empty again). Installed again
# over an earlier installation, the folders that one made stay noted.
set(_tyrka_koren "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_tyrka_zaznam "${_tyrka_koren}/lib/uxo-tyrka/instalace.txt")
set(TYRKA_NOVE_SLOZKY "")
if(EXISTS "${_tyrka_zaznam}")
  file(STRINGS "${_tyrka_zaznam}" _tyrka_radky)
  foreach(_r IN LISTS _tyrka_radky)
    if(_r MATCHES "^slozka (.*)$")
      list(APPEND TYRKA_NOVE_SLOZKY "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
# Deepest first: the order the uninstall removes them in.
foreach(_s share/icons/hicolor/scalable/apps share/icons/hicolor/scalable share/icons/hicolor share/icons
           share/applications share lib bin .)
  list(FIND TYRKA_NOVE_SLOZKY "${_s}" _tyrka_uz)
  if(NOT IS_DIRECTORY "${_tyrka_koren}/${_s}" AND _tyrka_uz EQUAL -1)
    list(APPEND TYRKA_NOVE_SLOZKY "${_s}")
  endif()
endforeach()
