# Shared look: palette, buttons, icons and the coin artwork. Included by src/app/CMakeLists.txt,
# which adds these to the app's static library and its one QML module.
set(PLR_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/plr_color.h
  ${CMAKE_CURRENT_LIST_DIR}/plr_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plr_icons.h
  ${CMAKE_CURRENT_LIST_DIR}/plr_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plr_assets.h
  ${CMAKE_CURRENT_LIST_DIR}/plr_assets.cpp
)
# The QML type registration includes headers by bare name.
set(PLR_UI_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR})
set(PLR_UI_QML
  ${CMAKE_CURRENT_LIST_DIR}/PLRPrimaryButton.qml
  ${CMAKE_CURRENT_LIST_DIR}/PLRSecondaryButton.qml
  ${CMAKE_CURRENT_LIST_DIR}/PLRIcon.qml
  ${CMAKE_CURRENT_LIST_DIR}/PLRCoinImage.qml
)
set(PLR_UI_RESOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CoinImage.svg
)
# Files live outside the including directory: give each its bare name inside the module.
foreach(file IN LISTS PLR_UI_QML PLR_UI_RESOURCES)
  get_filename_component(name ${file} NAME)
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
