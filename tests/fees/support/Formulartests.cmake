# flavo_formular_tests(kat form): the tests of the fee form `form` of tests/fees/<kat>. The form on
# real widgets and real documents, with the form and the framework built into the test itself so
# that it does not wait for the other forms of the fee layer; and the form's registration for
# Show's index through the fee layer's registry.
function(flavo_formular_tests kat form)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  flavo_add_test(${kat}_formular_tests
    SOURCES ${form}_test.cpp
      ${PROJECT_SOURCE_DIR}/src/fees/${kat}/${form}.cpp
      ${PROJECT_SOURCE_DIR}/src/fees/rahmen/Gebuehrenformular.cpp
    LIBS flavo_formtest flavo_document flavo_sitzung flavo_shared flavo_word flavo_ui flavo_runtime Qt6::Widgets Qt6::Test)

  flavo_add_test(${kat}_anmeldung_tests SOURCES anmeldung_test.cpp
    LIBS flavo_formtest flavo_fees flavo_sitzung flavo_word flavo_ui flavo_runtime Qt6::Widgets)
endfunction()
