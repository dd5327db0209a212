/*************************************************************************/
/*  dialogs.h                                                            */
/*************************************************************************/
// The dialog family: WindowDialog (a popup with a draggable title bar above
// its rectangle and a close button), PopupDialog (a panel behind its
// children), AcceptDialog (a message and a row of buttons holding "OK",
// reporting "confirmed" and "custom_action") and ConfirmationDialog (one
// with "Cancel" too). The file dialog is built on AcceptDialog.
#ifndef VARLO_SCENE_GUI_DIALOGS_H
#define VARLO_SCENE_GUI_DIALOGS_H

#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/label.h"
#include "scene/gui/popup.h"
#include "scene/gui/texture_button.h"

class LineEdit;

class WindowDialog : public Popup {
	OBJ_TYPE(WindowDialog, Popup);

	InnerChild<TextureButton> close_button;
	String title; ///< stored translated
	bool dragging = false; ///< a drag by the title bar is under way

	void _closed();

protected:
	/// Runs when the close button closes the dialog.
	virtual void _close_pressed() {}
	void _post_popup() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _input_event(const InputEvent &p_event);
	/// The rectangle grown upwards by "titlebar_height": the title bar counts.
	bool has_point(const Point2 &p_point) const override;

	void set_title(const String &p_title);
	String get_title() const;
	TextureButton *get_close_button();

	WindowDialog();
};

class PopupDialog : public Popup {
	OBJ_TYPE(PopupDialog, Popup);

protected:
	void _notification(int p_what);
};

class AcceptDialog : public WindowDialog {
	OBJ_TYPE(AcceptDialog, WindowDialog);

	InnerChild<Label> label;
	InnerChild<HBoxContainer> hbc; ///< the button row
	InnerChild<Button> ok;
	bool hide_on_ok = true;
	static inline bool swap_ok_cancel = false; ///< set once at start-up

	void _custom_action(const String &p_action);
	void _builtin_text_entered(const String &p_text);

protected:
	void _ok_pressed();
	void _post_popup() override;
	void _close_pressed() override;
	void _notification(int p_what);
	static void _bind_methods();

	// Hooks for subclasses; empty here.
	virtual void ok_pressed() {}
	virtual void cancel_pressed() {}
	virtual void custom_action(const String &p_action) {}

public:
	Button *get_ok() { return ok.get(); }
	Label *get_label() { return label.get(); }
	void set_hide_on_ok(bool p_hide);
	bool get_hide_on_ok() const;
	void set_text(const String &p_text);
	String get_text() const;

	/// A button in the row, left (first) or right (last), each with a spacer;
	/// a non-empty action makes it report "custom_action".
	Button *add_button(const String &p_text, bool p_right = false, const String &p_action = "");
	/// A button ("Cancel" for an empty text) that closes as the close button does.
	Button *add_cancel(const String &p_name);
	/// Enter in p_line_edit accepts the dialog as "OK" does.
	void register_text_enter(Node *p_line_edit);
	/// Fills the dialog less the current margins, above the button row.
	void set_child_rect(Control *p_child);

	static void set_swap_ok_cancel(bool p_swap);

	AcceptDialog();
};

class ConfirmationDialog : public AcceptDialog {
	OBJ_TYPE(ConfirmationDialog, AcceptDialog);

	InnerChild<Button> cancel;

protected:
	static void _bind_methods();

public:
	Button *get_cancel() { return cancel.get(); }

	ConfirmationDialog();
};

#endif // VARLO_SCENE_GUI_DIALOGS_H
