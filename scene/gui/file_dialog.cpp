/*************************************************************************/
/*  file_dialog.cpp                                                      */
/*************************************************************************/
// The file dialog's widgets, listing, filters and accept action, and the
// path field that embeds one.
#include "scene/gui/file_dialog.h"

#include "core/object_type_db.h"

// ---- construction ----------------------------------------------------------------

FileDialog::FileDialog() {
	show_hidden_files = true;
	VBoxContainer *box = memnew(VBoxContainer);
	add_child(box);
	// Must follow add_child(), as set_child_rect() refuses a control that is not a direct child.
	set_child_rect(box);

	mode = MODE_SAVE_FILE;
	set_title("Save a File");

	HBoxContainer *pathhb = memnew(HBoxContainer);
	// The members hold the widgets as children that may be gone later. Here they were just
	// created, so get() is used without a test; the methods below test it first.
	dir = memnew(LineEdit);
	pathhb->add_child(dir);
	dir.get()->set_h_size_flags(SIZE_EXPAND_FILL);
	drives = memnew(OptionButton);
	pathhb->add_child(drives);
	drives.get()->connect("item_selected", this, "_select_drive");
	makedir = memnew(Button);
	makedir.get()->set_text("Create Folder");
	makedir.get()->connect("pressed", this, "_make_dir");
	pathhb->add_child(makedir);
	box->add_margin_child("Path:", pathhb);

	tree = memnew(Tree);
	tree.get()->set_hide_root(true);
	box->add_margin_child("Directories & Files:", tree, true);
	file = memnew(LineEdit);
	box->add_margin_child("File:", file);
	filter = memnew(OptionButton);
	filter.get()->set_clip_text(true);
	box->add_margin_child("Filter:", filter);

	// Has to exist before _update_drives(), update_dir() and any listing, which all read the
	// current directory or the drives from it. The dialog owns it and frees it in set_access() and
	// in the destructor.
	dir_access = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	access = ACCESS_RESOURCES;
	_update_drives();

	// Pressing OK emits "confirmed" on this same dialog, which brings control to
	// _action_pressed(), where the mode decides what happens.
	connect("confirmed", this, "_action_pressed");
	// Deferred, so _tree_selected() runs later and not inside the tree's own selection change,
	// which update_file_list() can also cause by selecting rows.
	tree.get()->connect("cell_selected", this, "_tree_selected", varray(), CONNECT_DEFERRED);
	tree.get()->connect("item_activated", this, "_tree_db_selected", varray());
	dir.get()->connect("text_entered", this, "_dir_entered");
	file.get()->connect("text_entered", this, "_file_entered");
	filter.get()->connect("item_selected", this, "_filter_selected");

	confirm_save = memnew(ConfirmationDialog);
	confirm_save.get()->set_as_toplevel(true);
	add_child(confirm_save);
	confirm_save.get()->connect("confirmed", this, "_save_confirm_pressed");

	makedialog = memnew(ConfirmationDialog);
	makedialog.get()->set_title("Create Folder");
	VBoxContainer *makevb = memnew(VBoxContainer);
	// The same order as above: the box becomes a child of the inner dialog before its rectangle is
	// set.
	makedialog.get()->add_child(makevb);
	makedialog.get()->set_child_rect(makevb);
	makedirname = memnew(LineEdit);
	makevb->add_margin_child("Name:", makedirname);
	add_child(makedialog);
	// Enter in the name field then acts as OK does and leads to _make_dir_confirm().
	makedialog.get()->register_text_enter(makedirname);
	makedialog.get()->connect("confirmed", this, "_make_dir_confirm");

	mkdirerr = memnew(AcceptDialog);
	mkdirerr.get()->set_text("Could not create folder.");
	add_child(mkdirerr);
	exterr = memnew(AcceptDialog);
	exterr.get()->set_text("Must use a valid extension.");
	add_child(exterr);

	update_filters();
	update_dir();
	// OK must leave the dialog open when the file does not exist, the name is empty or the
	// extension is wrong. _choose() hides it once a choice is reported.
	set_hide_on_ok(false);
	vbox = box;
	// No listing is read during construction; the first popup does it in _post_popup().
	invalidated = true;
	// The optional hook is called last, so it receives a dialog whose widgets and directory access
	// are all in place.
	if (register_func)
		register_func(this);
}

FileDialog::~FileDialog() {
	// Unregisters before anything is freed, so the hook still sees a dialog with its directory
	// access.
	if (unregister_func)
		unregister_func(this);
	memdelete(dir_access);
}

// ---- listing -----------------------------------------------------------------------

void FileDialog::update_dir() {
	LineEdit *dir_field = dir.get();
	if (!dir_field)
		return;
	// Shows where dir_access really is, not what was asked for. Callers run this after
	// change_dir(), so a failed change puts the old path back in the field.
	dir_field->set_text(dir_access->get_current_dir());
}

// Reading a directory can be slow, so a hidden dialog only notes that its list is stale. Several
// changes before a popup then cost one listing, done in _post_popup().
void FileDialog::invalidate() {
	if (is_visible()) {
		update_file_list();
		invalidated = false;
	} else {
		invalidated = true;
	}
}

void FileDialog::_post_popup() {
	ConfirmationDialog::_post_popup();
	if (invalidated) {
		update_file_list();
		invalidated = false;
	}
	// The base class has just given the focus to OK; this moves it to the name field when saving
	// and to the listing otherwise. The casts give both branches one pointer type.
	Control *focus = mode == MODE_SAVE_FILE ? (Control *)file.get() : (Control *)tree.get();
	if (focus)
		focus->grab_focus();
}

// The patterns of filter p_index, each stripped.
static Vector<String> file_dialog_patterns(const String &p_filter) {
	Vector<String> patterns;
	// Only the part before ";" holds patterns: "*.png, *.jpg ; Images" gives "*.png" and "*.jpg".
	// Stripping matters, since a leading space would become part of the pattern.
	String part = p_filter.get_slice(";", 0);
	for (int i = 0; i < part.get_slice_count(","); i++)
		patterns.push_back(part.get_slice(",", i).strip_edges());
	return patterns;
}

// Rebuilds the whole tree from dir_access: it reads all entries, sorts them, adds directories,
// then adds the files that pass the filter. Each row carries a dictionary with "name" and "dir",
// which the selection handlers rely on.
void FileDialog::update_file_list() {
	OptionButton *filter_list = filter.get();
	if (!filter_list)
		return;
	LineEdit *file_field = file.get();
	if (!file_field)
		return;
	Tree *listing = tree.get();
	if (!listing)
		return;
	// Clearing frees the old rows, so no TreeItem may be kept across a call to this method.
	listing->clear();
	dir_access->list_dir_begin();
	TreeItem *root = listing->create_item();
	Ref<Texture> folder = get_icon("folder");
	List<String> files;
	List<String> dirs;
	bool is_dir;
	String item;
	// An empty name marks the end of the directory. Hidden entries are dropped before sorting,
	// directories included.
	while ((item = dir_access->get_next(&is_dir)) != "") {
		if (!show_hidden_files && dir_access->current_is_hidden())
			continue;
		if (is_dir)
			dirs.push_back(item);
		else
			files.push_back(item);
	}
	dirs.sort_custom<NoCaseComparator>();
	files.sort_custom<NoCaseComparator>();

	// "." is left out as it leads nowhere, while ".." stays as the way up. The slash is added to
	// the shown text only; "name" keeps the plain name for change_dir().
	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		if (E->get() == ".")
			continue;
		TreeItem *ti = listing->create_item(root);
		ti->set_text(0, E->get() + "/");
		ti->set_icon(0, folder);
		Dictionary d;
		d["name"] = E->get();
		d["dir"] = true;
		ti->set_metadata(0, d);
	}

	Vector<String> patterns;
	int idx = filter_list->get_selected();
	// The index follows the order built by update_filters(): the last entry is "All Files", and
	// with two or more filters entry 0 is "All Recognized". An empty pattern list means that every
	// file passes.
	if (idx == filter_list->get_item_count() - 1) {
		// "All Files (*)"
	} else if (filters.size() > 1 && idx == 0) {
		// Uses every filter, even those past the fifth that the entry's text cuts off with "...".
		for (int i = 0; i < filters.size(); i++) {
			Vector<String> p = file_dialog_patterns(filters[i]);
			for (int j = 0; j < p.size(); j++)
				patterns.push_back(p[j]);
		}
	} else {
		// Entry 0 is taken by "All Recognized" when there are several filters, so entry 2 is
		// filters[1]. With a single filter, entry 0 is filters[0].
		int f = filters.size() > 1 ? idx - 1 : idx;
		if (f >= 0 && f < filters.size())
			patterns = file_dialog_patterns(filters[f]);
	}

	String base = dir_access->get_current_dir();
	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		bool match = patterns.empty();
		for (int i = 0; i < patterns.size() && !match; i++)
			match = E->get().matchn(patterns[i]);
		// matchn() ignores case, so "PHOTO.PNG" is listed under "*.png".
		if (!match)
			continue;
		TreeItem *ti = listing->create_item(root);
		ti->set_text(0, E->get());
		if (get_icon_func)
			ti->set_icon(0, get_icon_func(base.plus_file(E->get())));
		// When a directory is wanted, files are shown for orientation only: greyed and not
		// selectable.
		if (mode == MODE_OPEN_DIR) {
			ti->set_custom_color(0, get_color("files_disabled"));
			ti->set_selectable(0, false);
		}
		Dictionary d;
		d["name"] = E->get();
		d["dir"] = false;
		ti->set_metadata(0, d);
		// Marks the file already named in the "File:" field, which is why set_current_file() sets
		// the text before it asks for a listing.
		if (file_field->get_text() == E->get())
			ti->select(0);
	}
	// Marking a row in multi-selection would count it as chosen (the ".."
	// row first of all): there the user's own choice is all that counts.
	if (mode != MODE_OPEN_FILES && root->get_children())
		root->get_children()->select(0);
}

// Builds the entries whose positions update_file_list() and _action_pressed() decode. A change in
// their order or number must be made in all three methods.
void FileDialog::update_filters() {
	OptionButton *filter_list = filter.get();
	if (!filter_list)
		return;
	filter_list->clear();
	// With one filter the combined entry would only repeat it, so it is left out. The label names
	// at most 5 filters: with 7, five are listed and ", ..." follows.
	if (filters.size() > 1) {
		String all;
		const int max_filters = 5;
		for (int i = 0; i < MIN(max_filters, filters.size()); i++) {
			if (i > 0)
				all += ",";
			all += filters[i].get_slice(";", 0);
		}
		if (filters.size() > max_filters)
			all += ", ...";
		filter_list->add_item("All Recognized ( " + all + " )");
	}
	for (int i = 0; i < filters.size(); i++) {
		// "*.png ; Images" becomes "Images ( *.png )"; a filter without a description shows its
		// patterns alone.
		String flt = filters[i].get_slice(";", 0).strip_edges();
		String desc = filters[i].get_slice(";", 1).strip_edges();
		if (desc.length())
			filter_list->add_item(desc + " ( " + flt + " )");
		else
			filter_list->add_item("( " + flt + " )");
	}
	// Added in every case, so the list is never empty, and with no filters it is both the first
	// and the last entry.
	filter_list->add_item("All Files (*)");
}

void FileDialog::_update_drives() {
	OptionButton *drive_list = drives.get();
	if (!drive_list)
		return;
	int dc = dir_access->get_drive_count();
	// Drives make sense only with access to the whole file system; under the resource or user data
	// root the list is hidden. set_access() must therefore set access before calling this.
	if (dc == 0 || access != ACCESS_FILESYSTEM) {
		drive_list->hide();
		return;
	}
	drive_list->clear();
	drive_list->show();
	String cur = dir_access->get_current_dir();
	int sel = -1;
	for (int i = 0; i < dc; i++) {
		String d = dir_access->get_drive(i);
		drive_list->add_item(d);
		// Selects the drive that the current path starts with. If several match, the last one
		// wins; if none does, sel stays -1 and nothing is selected here.
		if (cur.begins_with(d))
			sel = i;
	}
	if (sel >= 0)
		drive_list->select(sel);
}

// ---- the choice --------------------------------------------------------------------

// Under a root, a typed name is a name below the current directory: no
// absolute path, no other root, no step up.
bool FileDialog::_name_stays_inside(const String &p_name) const {
	if (access == ACCESS_FILESYSTEM)
		return true;
	// Backslashes count as separators too, so "a\\..\\b" is checked in the same way as "a/../b".
	String n = p_name.replace("\\", "/");
	if (n.begins_with("/") || n.find(":") != -1)
		return false;
	// Compares whole path parts, so "a/../b" is refused while a file named "a..b" is accepted. A
	// ".." is refused even where the path as a whole would stay below the directory.
	for (int i = 0; i < n.get_slice_count("/"); i++)
		if (n.get_slice("/", i) == "..")
			return false;
	return true;
}

// The single way out for an accepted choice. The signal goes first, while the dialog is still
// shown; a handler may free the dialog, so hiding depends on the deletion check, and callers must
// touch no member afterwards.
void FileDialog::_choose(const char *p_signal, const Variant &p_arg) {
	CallLock lock(this);
	emit_signal(p_signal, p_arg);
	if (!is_deletion_pending())
		hide();
}

// Runs for OK, for Enter in the "File:" field and for a double click on a file. Each mode either
// ends in _choose() or returns with the dialog still open.
void FileDialog::_action_pressed() {
	AcceptDialog *ext_error = exterr.get();
	ERR_FAIL_NULL(ext_error);
	ConfirmationDialog *confirm = confirm_save.get();
	ERR_FAIL_NULL(confirm);
	OptionButton *filter_list = filter.get();
	ERR_FAIL_NULL(filter_list);
	LineEdit *file_field = file.get();
	ERR_FAIL_NULL(file_field);
	String cur = dir_access->get_current_dir();
	if (mode == MODE_OPEN_FILES) {
		DVector<String> files;
		// Several files come from the marked rows, not from the text field. With nothing marked no
		// signal is sent and the dialog stays open.
		Vector<String> selected = get_selected_files();
		for (int i = 0; i < selected.size(); i++)
			files.push_back(selected[i]);
		if (files.size())
			_choose("files_selected", files);
		return;
	}
	String name = file_field->get_text();
	// The text field is not used when choosing a directory, so only the other modes check it. A
	// refused name leaves the dialog open without a message.
	if (mode != MODE_OPEN_DIR && !_name_stays_inside(name))
		return;
	String f = cur.plus_file(name);
	if (mode == MODE_OPEN_FILE) {
		// A file to open must exist; otherwise the press has no effect.
		if (dir_access->file_exists(f))
			_choose("file_selected", f);
		return;
	}
	if (mode == MODE_OPEN_DIR) {
		// Reports the directory being shown, with forward slashes; a highlighted row is not looked
		// at.
		_choose("dir_selected", cur.replace("\\", "/"));
		return;
	}
	// MODE_SAVE_FILE. No name would save as the directory itself (or a
	// hidden ".ext" in it): the dialog waits for one.
	if (name.strip_edges() == "")
		return;
	bool valid = false;
	// Decodes the filter entry as update_file_list() does. "All Files" accepts any name, while
	// "All Recognized" needs a match with one of the filters and adds no extension, as it could
	// not tell which one is meant.
	int idx = filter_list->get_selected();
	if (idx == filter_list->get_item_count() - 1) {
		valid = true;
	} else if (filters.size() > 1 && idx == 0) {
		for (int i = 0; i < filters.size() && !valid; i++) {
			Vector<String> p = file_dialog_patterns(filters[i]);
			for (int j = 0; j < p.size() && !valid; j++)
				valid = f.match(p[j]);
		}
	} else {
		int fi = filters.size() > 1 ? idx - 1 : idx;
		if (fi < 0 || fi >= filters.size()) {
			valid = true;
		} else {
			Vector<String> p = file_dialog_patterns(filters[fi]);
			for (int j = 0; j < p.size() && !valid; j++)
				valid = f.match(p[j]);
			// With one filter chosen, a name that does not match gets the first pattern without
			// its first character: "map" under "*.png" becomes "map.png". The field then shows the
			// file part of the new path.
			if (!valid && p.size()) {
				f += p[0].substr(1, p[0].length() - 1);
				file_field->set_text(f.get_file());
				valid = true;
			}
		}
	}
	if (!valid) {
		ext_error->popup_centered_minsize(Size2(250, 80));
		return;
	}
	// Checked after the extension was added, so the question is about the file that would really
	// be written.
	if (dir_access->file_exists(f)) {
		// Confirming reports this path: the "File:" line may hold only the
		// file part of a name typed with a folder.
		save_path = f;
		confirm->set_text("File Exists, Overwrite?");
		confirm->popup_centered(Size2(200, 80));
		return;
	}
	_choose("file_selected", f);
}

void FileDialog::_save_confirm_pressed() {
	LineEdit *file_field = file.get();
	if (!file_field)
		return;
	// Uses the path checked in _action_pressed() if there is one. It is cleared before the signal,
	// so a later confirmation cannot report it again.
	String f = save_path != "" ? save_path : dir_access->get_current_dir().plus_file(file_field->get_text());
	save_path = "";
	_choose("file_selected", f);
}

void FileDialog::_cancel_pressed() {
	LineEdit *file_field = file.get();
	if (!file_field)
		return;
	file_field->set_text("");
	invalidate();
	hide();
}

TreeItem *FileDialog::_selected_item() const {
	Tree *listing = tree.get();
	return listing ? listing->get_selected() : nullptr;
}

// A highlighted file is copied to the "File:" field; a directory leaves the field alone, so a name
// typed for saving survives browsing.
void FileDialog::_tree_selected() {
	LineEdit *file_field = file.get();
	TreeItem *ti = _selected_item();
	if (!file_field || !ti)
		return;
	Dictionary d = ti->get_metadata(0);
	if (!bool(d["dir"]))
		file_field->set_text(d["name"]);
}

void FileDialog::_tree_dc_selected() {
	LineEdit *file_field = file.get();
	TreeItem *ti = _selected_item();
	if (!file_field || !ti)
		return;
	Dictionary d = ti->get_metadata(0);
	if (bool(d["dir"])) {
		// Enters the directory of the activated row; ".." goes up. When saving, the typed name is
		// kept, so the user can pick a folder after naming the file.
		dir_access->change_dir(d["name"]);
		if (mode != MODE_SAVE_FILE)
			file_field->set_text("");
		// Deferred because the tree is still emitting "item_activated" for one of its rows, and
		// rebuilding the list now would free that row under it.
		call_deferred("_update_file_list");
		call_deferred("_update_dir");
	} else {
		_action_pressed();
	}
}

void FileDialog::_dir_entered(const String &p_dir) {
	LineEdit *file_field = file.get();
	if (!file_field)
		return;
	// The path may be refused, so update_dir() below replaces the typed text with the directory
	// actually reached.
	dir_access->change_dir(p_dir);
	file_field->set_text("");
	invalidate();
	update_dir();
}

void FileDialog::_file_entered(const String &p_file) {
	_action_pressed();
}

void FileDialog::_filter_selected(int p_index) {
	update_file_list();
}

void FileDialog::_select_drive(int p_idx) {
	LineEdit *file_field = file.get();
	if (!file_field)
		return;
	OptionButton *drive_list = drives.get();
	if (!drive_list)
		return;
	// The entry's text is the drive path itself, as filled in by _update_drives().
	String d = drive_list->get_item_text(p_idx);
	dir_access->change_dir(d);
	file_field->set_text("");
	invalidate();
	update_dir();
}

void FileDialog::_make_dir() {
	LineEdit *make_name = makedirname.get();
	ERR_FAIL_NULL(make_name);
	ConfirmationDialog *make_dialog = makedialog.get();
	ERR_FAIL_NULL(make_dialog);
	make_dialog->popup_centered_minsize(Size2(250, 80));
	// After the popup, since AcceptDialog::_post_popup() gives the focus to OK and would take it
	// from the name field.
	make_name->grab_focus();
}

void FileDialog::_make_dir_confirm() {
	AcceptDialog *make_error = mkdirerr.get();
	if (!make_error)
		return;
	LineEdit *make_name = makedirname.get();
	if (!make_name)
		return;
	String name = make_name->get_text();
	// A name that leaves the root is turned into an error without touching the disk, so it ends in
	// the same message as a failed creation.
	Error err = _name_stays_inside(name) ? dir_access->make_dir(name) : ERR_INVALID_PARAMETER;
	if (err == OK) {
		// Steps into the new folder, so the list and the "Path:" field show it next.
		dir_access->change_dir(name);
		invalidate();
		update_filters();
		update_dir();
	} else {
		make_error->popup_centered_minsize(Size2(250, 50));
	}
}

// ---- settings ----------------------------------------------------------------------

void FileDialog::clear_filters() {
	filters.clear();
	update_filters();
	invalidate();
}

// The string has the form "*.png, *.jpg ; Images". The drop-down is rebuilt before invalidate(),
// because a visible dialog lists at once and reads the selected entry.
void FileDialog::add_filter(const String &p_filter) {
	filters.push_back(p_filter);
	update_filters();
	invalidate();
}

String FileDialog::get_current_dir() const {
	LineEdit *dir_field = dir.get();
	ERR_FAIL_NULL_V(dir_field, String());
	// Read from the field, not from dir_access, so a path that was typed but not yet entered is
	// returned as typed.
	return dir_field->get_text();
}

String FileDialog::get_current_file() const {
	LineEdit *file_field = file.get();
	ERR_FAIL_NULL_V(file_field, String());
	return file_field->get_text();
}

String FileDialog::get_current_path() const {
	LineEdit *file_field = file.get();
	ERR_FAIL_NULL_V(file_field, String());
	LineEdit *dir_field = dir.get();
	ERR_FAIL_NULL_V(dir_field, String());
	return dir_field->get_text().plus_file(file_field->get_text());
}

void FileDialog::set_current_dir(const String &p_dir) {
	// If the change fails, dir_access stays where it was and the field shows that place.
	dir_access->change_dir(p_dir);
	update_dir();
	invalidate();
}

void FileDialog::set_current_file(const String &p_file) {
	LineEdit *file_field = file.get();
	ERR_FAIL_NULL(file_field);
	file_field->set_text(p_file);
	update_dir();
	invalidate();
	// Selects the name without its extension, so typing replaces only that part: for "map.png" the
	// last dot is at 3 and "map" is selected. Without a dot nothing is selected and the focus is
	// left alone.
	int lp = p_file.find_last(".");
	if (lp != -1) {
		file_field->select(0, lp);
		file_field->grab_focus();
	}
}

void FileDialog::set_current_path(const String &p_path) {
	if (!p_path.size())
		return;
	int pos = MAX(p_path.find_last("/"), p_path.find_last("\\"));
	if (pos == -1) {
		set_current_file(p_path);
		return;
	}
	String dir_part = p_path.substr(0, pos);
	// A path right in a root keeps the root whole: "user:" or "" would not
	// name the directory.
	if (dir_part == "" || dir_part.ends_with(":/") || dir_part.ends_with(":"))
		dir_part = p_path.substr(0, pos + 1);
	set_current_dir(dir_part);
	set_current_file(p_path.substr(pos + 1, p_path.length()));
}

void FileDialog::_set_ok_text(const String &p_text) {
	Button *ok_button = get_ok();
	if (ok_button)
		ok_button->set_text(p_text);
}

void FileDialog::set_mode(Mode p_mode) {
	// Both widgets are fetched before mode changes, so a failure leaves the dialog in its old
	// mode.
	Tree *listing = tree.get();
	ERR_FAIL_NULL(listing);
	Button *makedir_button = makedir.get();
	ERR_FAIL_NULL(makedir_button);
	mode = p_mode;
	switch (mode) {
		case MODE_OPEN_FILE:
			_set_ok_text("Open");
			set_title("Open a File");
			// New folders are offered only for saving and for choosing a directory.
			makedir_button->hide();
			break;
		case MODE_OPEN_FILES:
			_set_ok_text("Open");
			set_title("Open File(s)");
			makedir_button->hide();
			break;
		case MODE_OPEN_DIR:
			_set_ok_text("Open");
			set_title("Open a Directory");
			makedir_button->show();
			break;
		case MODE_SAVE_FILE:
			_set_ok_text("Save");
			set_title("Save a File");
			makedir_button->show();
			break;
	}
	// Several rows can be marked only in MODE_OPEN_FILES, the one mode whose action reads
	// get_selected_files().
	listing->set_select_mode(mode == MODE_OPEN_FILES ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
}

FileDialog::Mode FileDialog::get_mode() const { return mode; }
VBoxContainer *FileDialog::get_vbox() { return vbox.get(); }

void FileDialog::set_access(Access p_access) {
	ERR_FAIL_INDEX(p_access, 3);
	// Setting the same access again keeps the current directory; a real change creates a new
	// DirAccess and loses the old position.
	if (access == p_access)
		return;
	memdelete(dir_access);
	// Indexed by Access, so its order must follow the values of that enum, and the 3 in the range
	// check must follow its length.
	static const DirAccess::AccessType types[3] = { DirAccess::ACCESS_RESOURCES, DirAccess::ACCESS_USERDATA, DirAccess::ACCESS_FILESYSTEM };
	dir_access = DirAccess::create(types[p_access]);
	access = p_access;
	_update_drives();
	invalidate();
	update_filters();
	update_dir();
}

FileDialog::Access FileDialog::get_access() const { return access; }

void FileDialog::set_show_hidden_files(bool p_show) {
	show_hidden_files = p_show;
	invalidate();
}

bool FileDialog::is_showing_hidden_files() const { return show_hidden_files; }

Vector<String> FileDialog::get_selected_files() const {
	Tree *listing = tree.get();
	ERR_FAIL_NULL_V(listing, Vector<String>());
	Vector<String> list;
	String cur = dir_access->get_current_dir();
	TreeItem *item = listing->get_root();
	// The search starts at the hidden root and continues from the last hit until it returns null.
	while ((item = listing->get_next_selected(item))) {
		// ".." is a way up, never a choice.
		Dictionary d = item->get_metadata(0);
		if (bool(d["dir"]) && String(d["name"]) == "..")
			continue;
		// A marked directory is returned with the slash that its row text ends in; a file is
		// returned as its plain path.
		list.push_back(cur.plus_file(item->get_text(0)));
	}
	return list;
}

void FileDialog::set_enable_multiple_selection(bool p_enable) {
	Tree *listing = tree.get();
	ERR_FAIL_NULL(listing);
	// Changes the tree only. What OK reports still depends on mode, and the next set_mode() sets
	// the selection mode anew.
	listing->set_select_mode(p_enable ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
}

void FileDialog::set_default_show_hidden_files(bool p_show) {
	default_show_hidden_files = p_show;
}

void FileDialog::_bind_methods() {
	ObjectTypeDB::bind_method("_tree_selected", &FileDialog::_tree_selected);
	// The bound name differs from the method's name; it must equal the string used for
	// "item_activated" in the constructor.
	ObjectTypeDB::bind_method("_tree_db_selected", &FileDialog::_tree_dc_selected);
	ObjectTypeDB::bind_method("_dir_entered", &FileDialog::_dir_entered);
	ObjectTypeDB::bind_method("_file_entered", &FileDialog::_file_entered);
	ObjectTypeDB::bind_method("_action_pressed", &FileDialog::_action_pressed);
	ObjectTypeDB::bind_method("_cancel_pressed", &FileDialog::_cancel_pressed);
	ObjectTypeDB::bind_method("_filter_selected", &FileDialog::_filter_selected);
	ObjectTypeDB::bind_method("_save_confirm_pressed", &FileDialog::_save_confirm_pressed);
	ObjectTypeDB::bind_method("clear_filters", &FileDialog::clear_filters);
	ObjectTypeDB::bind_method("add_filter", &FileDialog::add_filter);
	ObjectTypeDB::bind_method("get_current_dir", &FileDialog::get_current_dir);
	ObjectTypeDB::bind_method("get_current_file", &FileDialog::get_current_file);
	ObjectTypeDB::bind_method("get_current_path", &FileDialog::get_current_path);
	ObjectTypeDB::bind_method("set_current_dir", &FileDialog::set_current_dir);
	ObjectTypeDB::bind_method("set_current_file", &FileDialog::set_current_file);
	ObjectTypeDB::bind_method("set_current_path", &FileDialog::set_current_path);
	ObjectTypeDB::bind_method("set_mode", &FileDialog::set_mode);
	ObjectTypeDB::bind_method("get_mode", &FileDialog::get_mode);
	ObjectTypeDB::bind_method("get_vbox:VBoxContainer", &FileDialog::get_vbox);
	ObjectTypeDB::bind_method("set_access", &FileDialog::set_access);
	ObjectTypeDB::bind_method("get_access", &FileDialog::get_access);
	ObjectTypeDB::bind_method("set_show_hidden_files", &FileDialog::set_show_hidden_files);
	ObjectTypeDB::bind_method("is_showing_hidden_files", &FileDialog::is_showing_hidden_files);
	ObjectTypeDB::bind_method("_select_drive", &FileDialog::_select_drive);
	ObjectTypeDB::bind_method("_make_dir", &FileDialog::_make_dir);
	ObjectTypeDB::bind_method("_make_dir_confirm", &FileDialog::_make_dir_confirm);
	// Bound under these names for the deferred calls in _tree_dc_selected(), which look methods up
	// by string.
	ObjectTypeDB::bind_method("_update_file_list", &FileDialog::update_file_list);
	ObjectTypeDB::bind_method("_update_dir", &FileDialog::update_dir);
	ObjectTypeDB::bind_method("invalidate", &FileDialog::invalidate);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("file_selected", PropertyInfo(Variant::STRING, "path")));
	ObjectTypeDB::add_signal(type, MethodInfo("files_selected", PropertyInfo(Variant::STRING_ARRAY, "paths")));
	ObjectTypeDB::add_signal(type, MethodInfo("dir_selected", PropertyInfo(Variant::STRING, "dir")));
	ObjectTypeDB::bind_integer_constant(type, "MODE_OPEN_FILE", MODE_OPEN_FILE);
	ObjectTypeDB::bind_integer_constant(type, "MODE_OPEN_FILES", MODE_OPEN_FILES);
	ObjectTypeDB::bind_integer_constant(type, "MODE_OPEN_DIR", MODE_OPEN_DIR);
	ObjectTypeDB::bind_integer_constant(type, "MODE_SAVE_FILE", MODE_SAVE_FILE);
	ObjectTypeDB::bind_integer_constant(type, "ACCESS_RESOURCES", ACCESS_RESOURCES);
	ObjectTypeDB::bind_integer_constant(type, "ACCESS_USERDATA", ACCESS_USERDATA);
	ObjectTypeDB::bind_integer_constant(type, "ACCESS_FILESYSTEM", ACCESS_FILESYSTEM);
}

// ---- LineEditFileChooser -------------------------------------------------------

LineEditFileChooser::LineEditFileChooser() {
	LineEdit *field = memnew(LineEdit);
	line_edit = field;
	add_child(field);
	field->set_h_size_flags(SIZE_EXPAND_FILL);
	Button *browse = memnew(Button);
	button = browse;
	browse->set_text(" .. ");
	add_child(browse);
	browse->connect("pressed", this, "_browse");
	FileDialog *chooser = memnew(FileDialog);
	dialog = chooser;
	add_child(chooser);
	// A chosen file or directory arrives at the same handler, so the field works in either mode of
	// the dialog.
	chooser->connect("file_selected", this, "_chosen");
	chooser->connect("dir_selected", this, "_chosen");
	chooser->connect("files_selected", this, "_chosen");
}

void LineEditFileChooser::_browse() {
	FileDialog *chooser = dialog.get();
	ERR_FAIL_NULL(chooser);
	chooser->popup_centered_ratio();
}

void LineEditFileChooser::_chosen(const String &p_text) {
	LineEdit *field = line_edit.get();
	ERR_FAIL_NULL(field);
	field->set_text(p_text);
	// Setting the text from code is not an entry by the user, so the signal is sent by hand.
	// Listeners of the field then treat a picked path like one typed and confirmed with Enter.
	field->emit_signal("text_entered", p_text);
}

void LineEditFileChooser::_bind_methods() {
	ObjectTypeDB::bind_method("_browse", &LineEditFileChooser::_browse);
	ObjectTypeDB::bind_method("_chosen", &LineEditFileChooser::_chosen);
	ObjectTypeDB::bind_method("get_button:Button", &LineEditFileChooser::get_button);
	ObjectTypeDB::bind_method("get_line_edit:LineEdit", &LineEditFileChooser::get_line_edit);
	ObjectTypeDB::bind_method("get_file_dialog:FileDialog", &LineEditFileChooser::get_file_dialog);
}
