# Access-control tests: the PIN setup, lock, intro and recovery models in virtual time on a real
# SQLite profile, the PIN verifier, palette and icons; and the real views pressed headless.
# Included by tests/app/CMakeLists.txt.
if(TARGET plr_appcore)
  set(PLR_ACCESS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/access)

  add_executable(access_model_tests
    ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
    ${PLR_ACCESS_TEST_DIR}/access_fixture.h
    ${PLR_ACCESS_TEST_DIR}/fake_local_authentication.h
    ${PLR_ACCESS_TEST_DIR}/set_pin_model_test.cpp
    ${PLR_ACCESS_TEST_DIR}/lock_model_test.cpp
    ${PLR_ACCESS_TEST_DIR}/intro_model_test.cpp
    ${PLR_ACCESS_TEST_DIR}/recover_wallet_model_test.cpp
    ${PLR_ACCESS_TEST_DIR}/pin_verifier_test.cpp
    ${PLR_ACCESS_TEST_DIR}/plr_color_test.cpp
    ${PLR_ACCESS_TEST_DIR}/plr_icons_test.cpp
  )
  target_link_libraries(access_model_tests PRIVATE
    plr_appcore plr_identity plr_test_support GTest::gtest Qt6::Test)
  # The icon test reads every view to check that its symbols are mapped.
  target_compile_definitions(access_model_tests PRIVATE PLR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(access_model_tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 60)

  add_executable(access_view_tests
    ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
    ${PLR_ACCESS_TEST_DIR}/access_fixture.h
    ${PLR_ACCESS_TEST_DIR}/access_views_test.cpp
  )
  target_link_libraries(access_view_tests PRIVATE
    plr_appcore plr_appcoreplugin plr_identity plr_test_support GTest::gtest Qt6::Test)
  target_compile_definitions(access_view_tests PRIVATE
    PLR_QML_DIR="qrc:/Pelorin/" PLR_QML_PLUGIN=PelorinPlugin)
  gtest_discover_tests(access_view_tests
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen DISCOVERY_TIMEOUT 60)
endif()
