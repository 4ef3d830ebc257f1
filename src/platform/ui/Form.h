#pragma once
// The form base: a top-level window with the life cycle and properties the component's forms use.
//
//   class G_frmError : public ui::Form {
//   public:
//       G_frmError() : Form("G_frmError") { ScaleWidth(6450); ScaleHeight(5280); ... }
//   protected:
//       void Form_Load() override { ... }
//   };
//
// Load() runs Form_Load once (until the form is unloaded); Show() loads first when needed.
// Unload() runs Form_Unload (which may cancel) and hides the window; the object and its controls
// stay, so a later Load() runs Form_Load again on the same controls. The window's close button
// unloads the form. Show(vbModal) returns when the form is hidden or unloaded.
//
// Positions and sizes are twips. Top and Left are the window's outer position on the screen (in
// the host's MDI area once the form is a child window there). Width and Height are the outer
// size: the client area (ScaleWidth, ScaleHeight) plus a fixed frame allowance of 90 x 360 twips,
// the frame of the original's dialogs, so the client sizes the forms are designed with hold
// whatever frame the desktop draws.
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QEventLoop;
class QIcon;

namespace flavo::ui {

class Form : public QWidget {
public:
    static constexpr float RahmenBreite = 90;   // Width - ScaleWidth
    static constexpr float RahmenHöhe = 360;    // Height - ScaleHeight

    explicit Form(std::string name);
    ~Form() override;

    std::string Name() const;

    // Life cycle.
    void Load();
    bool Loaded() const { return geladen_; }
    void Show(int16_t Modal = 0);
    void Hide();
    void Unload();
    bool Visible() const;

    // Properties.
    std::string Caption() const;
    void Caption(const std::string& text);
    void Icon(const QIcon& icon);
    uint32_t BackColor() const { return hinten_; }
    void BackColor(uint32_t rgb);
    int16_t WindowState() const;
    void WindowState(int16_t state);  // 0 normal, 1 minimised, 2 maximised; others raise 380
    float Top() const;
    void Top(float twips);
    float Left() const;
    void Left(float twips);
    float Width() const;
    void Width(float twips);
    float Height() const;
    void Height(float twips);
    float ScaleWidth() const;
    void ScaleWidth(float twips);
    float ScaleHeight() const;
    void ScaleHeight(float twips);
    // Places the window centred over its owner: the MDI area of the active window (or of the
    // window that holds one), else the active window below its menu bar, else the screen. It
    // never starts above the owner's top edge, so a tall dialog covers no menu.
    void ÜberBesitzerZentrieren();
    // No minimise and no maximise button (fixed dialogs).
    void MinButton(bool an);
    void MaxButton(bool an);
    bool KeyPreview() const { return keyPreview_; }
    void KeyPreview(bool an) { keyPreview_ = an; }

    // The window handle by which SetParent and SetWindowLongA find the form.
    int32_t hWnd() const;
    // The control that has the focus (the grid also while one of its cells is edited); nullptr
    // when no control of the form has it.
    QWidget* ActiveControl() const;
    // Gives the keys back to the control of the form that had them last, when no control of the
    // form has them now: after a message box or dialog, or after the form was disabled for a
    // while (the window system hands the keys to the host's window then, whose first control
    // takes them). The form's window becomes the active one, and in an MDI area its sub-window.
    void TastenZurückgeben();

    // The extended window style last set by SetWindowLongA (0 until then).
    int32_t ErweiterterStil() const { return exStil_; }

    // Tests: called once each time a form is shown modally, from inside its modal loop, so a test
    // can act as the user (click a button, press a key). Empty = no observer.
    static void SetzeModalBeobachter(std::function<void(Form&)> beobachter);

    // Form_KeyDown with key preview: true when the key was swallowed (KeyCode set to 0).
    bool VorschauTaste(int16_t& KeyCode, int16_t Shift);

    // The default button (CommandButton::Default), or nullptr.
    QPushButton* Standardknopf() const { return standard_; }
    void Standardknopf(QPushButton* knopf) { standard_ = knopf; }

protected:
    virtual void Form_Load() {}
    virtual void Form_Unload(int16_t& Cancel) { (void)Cancel; }
    // Sees every key pressed in the form before its controls when KeyPreview is on; setting
    // KeyCode to 0 keeps the key from the control.
    virtual void Form_KeyDown(int16_t& KeyCode, int16_t& Shift) {
        (void)KeyCode;
        (void)Shift;
    }

    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Return that no control used clicks the default button.
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend int32_t SetWindowLongA(int32_t, int32_t, int32_t);
    friend int32_t SetParent(int32_t, int32_t);
    QWidget* Außen() const;  // the window that carries the frame: the MDI sub-window or this
    bool EntladenDurchführen();  // Form_Unload; false when cancelled
    void AusMdiLösen();
    void MdiVerloren(const QObject* quelle);  // the host's area or sub-window is being destroyed
    void ModalBeenden();

    bool geladen_ = false;
    bool keyPreview_ = false;
    bool imEntladen_ = false;
    uint32_t hinten_ = 0;
    int32_t exStil_ = 0;
    QEventLoop* modal_ = nullptr;
    QPointer<QPushButton> standard_;
    QPointer<QWidget> letzteSteuerung_;  // the control of the form that had the keys last
};

// Around a message box or a dialog: the control of the form that has the keys when it is made
// gets them back when it goes (nothing when no form's control had them).
class Tastenrückgabe {
public:
    Tastenrückgabe();
    ~Tastenrückgabe();
    Tastenrückgabe(const Tastenrückgabe&) = delete;
    Tastenrückgabe& operator=(const Tastenrückgabe&) = delete;

private:
    QPointer<Form> form_;
};

}  // namespace flavo::ui
