# Access control: PIN keypad and dots, PIN setup, lock screen, first-run flow and recovery.
# Included by src/app/CMakeLists.txt; the library that takes the sources links PLR_ACCESS_LIBS.
set(PLR_ACCESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pin_verifier.h
  ${CMAKE_CURRENT_LIST_DIR}/pin_verifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_store.h
  ${CMAKE_CURRENT_LIST_DIR}/pin_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_authentication.h
  ${CMAKE_CURRENT_LIST_DIR}/local_authentication.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pin_entry_model.h
  ${CMAKE_CURRENT_LIST_DIR}/pin_entry_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_pin_model.h
  ${CMAKE_CURRENT_LIST_DIR}/set_pin_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lock_model.h
  ${CMAKE_CURRENT_LIST_DIR}/lock_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intro_model.h
  ${CMAKE_CURRENT_LIST_DIR}/intro_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recover_wallet_model.h
  ${CMAKE_CURRENT_LIST_DIR}/recover_wallet_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/access_services.h
)
set(PLR_ACCESS_QML
  ${CMAKE_CURRENT_LIST_DIR}/PINPadView.qml
  ${CMAKE_CURRENT_LIST_DIR}/PinDotRow.qml
  ${CMAKE_CURRENT_LIST_DIR}/SetPinView.qml
  ${CMAKE_CURRENT_LIST_DIR}/LockView.qml
  ${CMAKE_CURRENT_LIST_DIR}/IntroView.qml
  ${CMAKE_CURRENT_LIST_DIR}/RecoverWalletView.qml
)
foreach(file IN LISTS PLR_ACCESS_QML)
  get_filename_component(name ${file} NAME)
  set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
set(PLR_ACCESS_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR})
# The PIN verifier needs PBKDF2 and random bytes.
set(PLR_ACCESS_LIBS OpenSSL::Crypto)
