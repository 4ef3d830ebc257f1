#pragma once
// The controls the forms place: label, button, check box, option button, frame, masked edit box
// and combo box. Each is the Qt widget itself with the original's names on top, placed at twip
// coordinates inside its container (the form or a frame), and raises its events through the
// boundary of Ereignis.h with its own name ("cmdEnde_Click", "optTabelle_Click").
//
//   ui::CommandButton cmdEnde{this, "cmdEnde"};
//   cmdEnde.Move(2400, 3240, 1335, 375);
//   cmdEnde.Caption("&OK");
//   cmdEnde.Click = [this] { cmdEnde_Click(); };
//
// A control is a member of its form, declared after everything it is placed in.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Laufzeitfehler.h"

namespace flavo::ui {

// What every control shares: name (and index in a control array), twip placement, visibility,
// enabling, focus and the focus events. GotFocus fires when the focus enters the control (its
// own inner widgets, such as the grid's cell editor, count as the control) and LostFocus when it
// goes to another control of the application; switching to another application fires neither.
class Steuerelement {
public:
    std::string Name() const;
    int16_t Index() const { return index_; }  // -1 outside a control array

    float Left() const;
    void Left(float twips);
    float Top() const;
    void Top(float twips);
    float Width() const;
    void Width(float twips);
    float Height() const;
    void Height(float twips);
    void Move(float left, float top, float width, float height);
    bool Visible() const;
    void Visible(bool an);
    bool Enabled() const;
    void Enabled(bool an);
    void SetFocus();
    void TabIndex(int16_t n);  // order of the focus chain among the form's controls
    int16_t TabIndex() const { return tabIndex_; }

    std::function<void()> GotFocus;
    std::function<void()> LostFocus;

    QWidget* Widget() const { return widget_; }

    // A caption that does not fit the control in its font makes the control grow to it, keeping
    // its position (the forms are laid out for the original's fonts): a control with room for
    // more than one line first breaks its caption at blanks. A frame the control then reaches
    // beyond the inside of, and a form it then reaches out of, grow with it, so that the frame's
    // line stays around it and the window shows it whole. Runs whenever caption, font or size
    // change.
    virtual void Einpassen() {}

protected:
    Steuerelement(QWidget* widget, const std::string& name, int16_t index);
    virtual ~Steuerelement() = default;
    // Event name → handler through the boundary, with this control's name.
    void Auslösen(const char* ereignis, const std::function<void()>& handler) const;
    // A key offered to the control's KeyDown before the widget sees it; true when KeyDown
    // swallowed it (set KeyCode to 0).
    bool KeyDownVorab(const std::function<void(int16_t&, int16_t&)>& keyDown, int16_t& KeyCode, int16_t& Shift) const;

private:
    friend class Verteiler;
    QWidget* widget_;
    int16_t index_;
    int16_t tabIndex_ = 0;
};

// Sets the font of a widget as the forms give it: name, size in points, bold.
void Schrift(QWidget* w, const std::string& name, double punkte, bool fett);

class Grid;
// Widens each column of the grid whose header does not fit it in the header's font.
void SpaltenköpfeEinpassen(Grid& gitter);
// The back colour (RGB value) of a widget.
void Hintergrund(QWidget* w, uint32_t rgb);

class Label : public QLabel, public Steuerelement {
public:
    Label(QWidget* parent, const std::string& name, int16_t index = -1);
    std::string Caption() const { return caption_; }
    // Shown as it is ("&" is no access key here); CR LF and LF break the line.
    void Caption(const std::string& text);
    void Font(const std::string& name, double punkte, bool fett) { Schrift(this, name, punkte, fett); }
    void FontBold(bool fett);
    void FontSize(double punkte);
    void BackColor(uint32_t rgb) { Hintergrund(this, rgb); }
    void Einpassen() override;

private:
    std::string caption_;
};

class CommandButton : public QPushButton, public Steuerelement {
public:
    CommandButton(QWidget* parent, const std::string& name, int16_t index = -1);
    std::string Caption() const;
    void Caption(const std::string& text);  // "&" marks the access key (Alt + letter)
    void Picture(const QPixmap& bild);
    // The form's default button: Return clicks it wherever the focus is, except on another button.
    bool Default() const;
    void Default(bool an);
    void Einpassen() override;
    std::function<void()> Click;

protected:
    // Return and Enter click a button that has the focus, as Space does.
    void keyPressEvent(QKeyEvent* e) override;
};

class CheckBox : public QCheckBox, public Steuerelement {
public:
    CheckBox(QWidget* parent, const std::string& name, int16_t index = -1);
    std::string Caption() const;
    void Caption(const std::string& text);
    int16_t Value() const;      // 0 cleared, 1 set
    void Value(int16_t wert);   // 0 or 1; others raise 380
    void BackColor(uint32_t rgb) { Hintergrund(this, rgb); }
    void Einpassen() override;
    std::function<void()> Click;

private:
    std::string caption_;
};

// Option buttons in one container form a group: choosing one clears the others. One that is not
// Enabled cannot be chosen by the user, but keeps its value.
//
// The group has one place for the keys and the choice together, as on the desktop: the keys
// that come to the group (Tab, a window shown again, code) go to its chosen option when that one
// can take them (Tab passes the group's other options by), and the arrow keys move the choice
// with the focus to the next option that can be chosen (firing its Click). Only while the chosen option cannot be chosen by the user, or none
// is chosen, does the focus stand on an option that is not chosen; the next arrow key chooses.
class OptionButton : public QRadioButton, public Steuerelement {
public:
    OptionButton(QWidget* parent, const std::string& name, int16_t index = -1);
    std::string Caption() const;
    void Caption(const std::string& text);
    bool Value() const;
    void Value(bool gewählt);  // true clears the others of the group
    void BackColor(uint32_t rgb) { Hintergrund(this, rgb); }
    void Einpassen() override;
    std::function<void()> Click;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The options of this one's group the user can choose now, in their order on the screen.
    std::vector<OptionButton*> Wählbare() const;
    // Tab stops at one option of the group: the chosen one, or the first that can be chosen.
    void TabstoppSetzen() const;
    std::string caption_;
};

// A frame with a caption; controls created with it as parent are placed inside it, their
// coordinates relative to the frame. The caption interrupts the frame's top line, as the forms
// were designed, and the inside is the frame's background without a shade of its own.
class Rahmenstil;
class Frame : public QGroupBox, public Steuerelement {
public:
    Frame(QWidget* parent, const std::string& name, int16_t index = -1);
    ~Frame() override;
    std::string Caption() const;
    void Caption(const std::string& text);
    void BackColor(uint32_t rgb) { Hintergrund(this, rgb); }
    // Grows to its caption; a control in it that grows beyond the inside of its line makes it
    // grow with it (and a form the frame grows out of grows too).
    void Einpassen() override;
    // What lies inside the frame's line, in the frame's coordinates.
    QRect Innenfläche() const;

private:
    std::unique_ptr<Rahmenstil> stil_;  // the caption on the line, drawn and measured alike
};

// A masked edit box: each "#" of the mask is a digit position, shown as the prompt character
// while empty; Text is the whole text, prompt characters of unfilled positions included.
class MaskEdBox : public QLineEdit, public Steuerelement {
public:
    MaskEdBox(QWidget* parent, const std::string& name, int16_t index = -1);
    std::string Mask() const { return maske_; }
    void Mask(const std::string& maske);
    void PromptChar(const std::string& zeichen);  // one character; default "_"
    void MaxLength(int16_t n);
    std::string Text() const;
    void Text(const std::string& text);
    int32_t SelStart() const;
    void SelStart(int32_t n);
    int32_t SelLength() const;
    void SelLength(int32_t n);  // beyond the text's end selects up to the end
    // Fires for every change of the text, by the user or by code.
    std::function<void()> Change;

private:
    friend class MaskenFilter;
    void MaskeAnwenden();
    std::string maske_;
    QChar prompt_ = QLatin1Char('_');
};

class ComboBox : public QComboBox, public Steuerelement {
public:
    ComboBox(QWidget* parent, const std::string& name, int16_t index = -1);
    void Style(int16_t stil);  // 0 list with an editable text (default), 2 list only
    void Clear();
    void AddItem(const std::string& text);
    int32_t ListCount() const;
    std::string List(int32_t i) const;   // 0-based; 381 beyond the list
    int32_t ListIndex() const;           // -1 when the text is no item of the list
    void ListIndex(int32_t i);           // -1 clears the choice; beyond the list 380
    std::string Text() const;
    void Text(const std::string& text);
    std::function<void()> Click;         // the user chose an item of the list
    std::function<void()> Change;        // the user edited the text
    // Fires before the box handles a key pressed in it (not in its open list); a handler that
    // sets KeyCode to 0 keeps the key from the box.
    std::function<void(int16_t& KeyCode, int16_t& Shift)> KeyDown;
    // From a KeyDown handler of another control: the box takes the focus and the key being
    // handled, as if it had been pressed in the box (a drop-down over a grid cell takes the keys
    // meant for it). Typing replaces the box's text.
    void TasteAnnehmen();

    // KeyDown with the given key; true when the handler swallowed it. Called by the key routing.
    bool TasteVorab(int16_t& KeyCode, int16_t& Shift);

protected:
    // Taking the keys (by Tab, by code, by an access key) the box selects its text, so that typing
    // replaces it, and notes it; a click places the caret. Typing at the end of the text completes
    // it to the first item of the list that begins with it, the rest selected. Escape puts back
    // the text the box had when it took the keys; Up and Down select the item they step to.
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString beimEintritt_;  // the text when the box took the keys
};

// A control array: optTabelle(0) .. optTabelle(4). Elements are made once with their index;
// an index without element raises 340, as the original's control arrays did.
template <class T>
class Steuerelementfeld {
public:
    Steuerelementfeld(QWidget* parent, const std::string& name, int16_t anzahl, int16_t erster = 0) : erster_(erster) {
        for (int16_t i = 0; i < anzahl; ++i)
            elemente_.push_back(std::make_unique<T>(parent, name, static_cast<int16_t>(erster + i)));
    }
    T& operator()(int32_t index) const {
        if (index < erster_ || index - erster_ >= static_cast<int32_t>(elemente_.size()))
            throw Laufzeitfehler(340, "Steuerelementfeld-Element '" + std::to_string(index) + "' existiert nicht");
        return *elemente_[static_cast<size_t>(index - erster_)];
    }
    int16_t Count() const { return static_cast<int16_t>(elemente_.size()); }
    int16_t LBound() const { return erster_; }
    int16_t UBound() const { return static_cast<int16_t>(erster_ + Count() - 1); }

private:
    int16_t erster_;
    std::vector<std::unique_ptr<T>> elemente_;
};

}  // namespace flavo::ui
