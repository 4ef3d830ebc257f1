# flavo_formular_tests(kat form): the tests of the fee form `form` of tests/fees/<kat>: the form on
# real widgets and real documents, and its registration for Show's index.
function(flavo_formular_tests kat form)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  flavo_add_test(${kat}_formular_tests
    SOURCES ${form}_test.cpp
    LIBS flavo_formtest flavo_fees flavo_document flavo_sitzung flavo_shared flavo_word flavo_ui flavo_runtime Qt6::Widgets Qt6::Test)

  flavo_add_test(${kat}_anmeldung_tests SOURCES anmeldung_test.cpp
    LIBS flavo_formtest flavo_fees flavo_sitzung flavo_word flavo_ui flavo_runtime Qt6::Widgets)
endfunction()
