/*************************************************************************/
/*  file_dialog.h                                                        */
/*************************************************************************/
// FileDialog: picks one file to open, several, a directory, or a name to
// save under, browsing the resources, the user data directory or the whole
// file system through a DirAccess. The listing (a Tree) is rebuilt only
// when shown; wildcard filters narrow the files; folders can be made; an
// existing file is overwritten only after a question. The choice is
// reported by "file_selected", "files_selected" or "dir_selected".
//
// LineEditFileChooser: a path field with a browse button whose dialog's
// choice is written into the field as if typed and entered.
#ifndef VARLO_SCENE_GUI_FILE_DIALOG_H
#define VARLO_SCENE_GUI_FILE_DIALOG_H

#include "core/os/dir_access.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/inner_child.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/option_button.h"
#include "scene/gui/tree.h"

class FileDialog : public ConfirmationDialog {
	OBJ_TYPE(FileDialog, ConfirmationDialog);

public:
	enum Mode : int {
		MODE_OPEN_FILE,
		MODE_OPEN_FILES,
		MODE_OPEN_DIR,
		MODE_SAVE_FILE
	};
	enum Access : int {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM
	};

	typedef Ref<Texture> (*GetIconFunc)(const String &);
	typedef void (*RegisterFunc)(FileDialog *);
	static inline GetIconFunc get_icon_func = nullptr;
	static inline RegisterFunc register_func = nullptr;
	static inline RegisterFunc unregister_func = nullptr;

private:
	Mode mode = MODE_SAVE_FILE;
	Access access = ACCESS_RESOURCES;
	DirAccess *dir_access = nullptr;
	Vector<String> filters;
	bool show_hidden_files = true;
	bool invalidated = true;
	static inline bool default_show_hidden_files = true;

	InnerChild<VBoxContainer> vbox; ///< scripts add their parts here
	InnerChild<LineEdit> dir;
	InnerChild<OptionButton> drives;
	InnerChild<Button> makedir;
	InnerChild<Tree> tree;
	InnerChild<LineEdit> file;
	InnerChild<OptionButton> filter;
	InnerChild<ConfirmationDialog> confirm_save;
	InnerChild<ConfirmationDialog> makedialog;
	InnerChild<LineEdit> makedirname;
	InnerChild<AcceptDialog> mkdirerr;
	InnerChild<AcceptDialog> exterr;
	String save_path; ///< the path the overwrite question asks about

	void update_dir();
	/// The listing's selected row; null without one (or without the listing).
	TreeItem *_selected_item() const;
	/// The OK button's text, when it has one.
	void _set_ok_text(const String &p_text);
	void update_file_list();
	void update_filters();
	void _update_drives();
	/// Whether a typed name stays inside a rooted file system.
	bool _name_stays_inside(const String &p_name) const;
	/// Emits p_signal and hides, unless a handler freed the dialog.
	void _choose(const char *p_signal, const Variant &p_arg);

	void _tree_selected();
	void _tree_dc_selected();
	void _dir_entered(const String &p_dir);
	void _file_entered(const String &p_file);
	void _action_pressed();
	void _cancel_pressed();
	void _filter_selected(int p_index);
	void _save_confirm_pressed();
	void _select_drive(int p_idx);
	void _make_dir();
	void _make_dir_confirm();

protected:
	void _post_popup() override;
	static void _bind_methods();

public:
	void clear_filters();
	void add_filter(const String &p_filter);
	String get_current_dir() const;
	String get_current_file() const;
	String get_current_path() const;
	void set_current_dir(const String &p_dir);
	void set_current_file(const String &p_file);
	/// Splits at the last separator, a root ("res://", "user://", "/")
	/// staying whole as the directory.
	void set_current_path(const String &p_path);
	void set_mode(Mode p_mode);
	Mode get_mode() const;
	VBoxContainer *get_vbox();
	void set_access(Access p_access);
	Access get_access() const;
	void set_show_hidden_files(bool p_show);
	bool is_showing_hidden_files() const;
	/// Rebuilds the listing now when shown, else at the next pop-up.
	void invalidate();
	Vector<String> get_selected_files() const;
	void set_enable_multiple_selection(bool p_enable);
	static void set_default_show_hidden_files(bool p_show);

	FileDialog();
	~FileDialog();
};

class LineEditFileChooser : public HBoxContainer {
	OBJ_TYPE(LineEditFileChooser, HBoxContainer);

	InnerChild<LineEdit> line_edit;
	InnerChild<Button> button;
	InnerChild<FileDialog> dialog;

	void _browse();
	void _chosen(const String &p_text);

protected:
	static void _bind_methods();

public:
	Button *get_button() { return button.get(); }
	LineEdit *get_line_edit() { return line_edit.get(); }
	FileDialog *get_file_dialog() { return dialog.get(); }

	LineEditFileChooser();
};

#endif // VARLO_SCENE_GUI_FILE_DIALOG_H
