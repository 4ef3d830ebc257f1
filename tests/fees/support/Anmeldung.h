#pragma once
// The check that the fee layer's registry shows form F for Show's index: the form loads with its
// caption as the only window of the MDI area, and cancel unloads it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdint>
#include <memory>
#include <string>

#include "component/sitzung/SitzungsDaten.h"
#include "fees/Formulare.h"
#include "fees/rahmen/Gebuehrenformular.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "testsupport.h"

namespace flavo::test {

template <class F>
void IndexZeigtFormular(int16_t index, const std::string& titel) {
    ui::AnwendungSicherstellen();
    Deutsch();
    auto doc = word::Document::Neu();
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    auto mdi = std::make_unique<QMdiArea>();
    mdi->show();
    Sitzung().hWndMDI = ui::FensterHandle(mdi.get());

    fees::FormulareRegistrieren();
    ASSERT_TRUE(ZeigeFormular(index));
    F& form = fees::Standardinstanz<F>();
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.Caption(), titel);
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().front()->widget(), &form);
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
}

}  // namespace flavo::test
