/*************************************************************************/
/*  test_file_dialog.cpp                                                 */
/*************************************************************************/
// FileDialog over a real temporary project ("res://"): the listing with
// filters and hidden files, paths split at a root, the choice in each mode,
// names that would leave the root, folders made, handlers that free the
// dialog's owner; LineEditFileChooser.

#include "widget_test_util.h"

#include "scene/gui/file_dialog.h"
#include "support/scratch_project.h"

#include <filesystem>

namespace {

using varlo_test::ScratchProject;

// res:// holds a.png, B.txt, .hidden, sub/pic.png, Zdir/ and out/, a link
// to the folder above the project.
class FileDialogTest : public WidgetTest {
protected:
	ScratchProject project;
	FileDialog *fd = nullptr;
	Tree *tree = nullptr;
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_file_dialog", false));
		std::string game = project.root() + "/game";
		ScratchProject::write_file(game + "/a.png", "x");
		ScratchProject::write_file(game + "/B.txt", "x");
		ScratchProject::write_file(game + "/.hidden", "x");
		std::filesystem::create_directory(game + "/sub");
		std::filesystem::create_directory(game + "/Zdir");
		ScratchProject::write_file(game + "/sub/pic.png", "x");
		// A link that points out of the project.
		std::filesystem::create_directory_symlink(project.root(), game + "/out");
		ScratchProject::write_file(project.root() + "/secret.txt", "x");
		WidgetTest::SetUp();
		fd = place(memnew(FileDialog), Rect2(0, 0, 300, 250));
		fd->set_current_dir("res://");
		tree = find_tree(fd->get_vbox());
		sig->watch(fd, "file_selected", 1);
		sig->watch(fd, "files_selected", 1);
		sig->watch(fd, "dir_selected", 1);
	}
	void TearDown() override {
		// The dialog is torn down before the project it is reading from is released.
		WidgetTest::TearDown();
		project.release();
	}
	// Searches depth first, testing a child before its own subtree, and gives null when there is
	// no tree at all.
	static Tree *find_tree(Node *p_node) {
		for (int i = 0; i < p_node->get_child_count(); i++) {
			if (Tree *t = Object::cast_to<Tree>(p_node->get_child(i)))
				return t;
			if (Tree *t = find_tree(p_node->get_child(i)))
				return t;
		}
		return nullptr;
	}
	// Each name is followed by a space, which is why the expected strings end in one.
	std::string rows() {
		std::string s;
		for (TreeItem *ti = tree->get_root()->get_children(); ti; ti = ti->get_next())
			s += std::string(ti->get_text(0).utf8().get_data()) + " ";
		return s;
	}
	TreeItem *row(const char *p_text) {
		for (TreeItem *ti = tree->get_root()->get_children(); ti; ti = ti->get_next())
			if (ti->get_text(0) == p_text)
				return ti;
		return nullptr;
	}
	// Emits the button's signal directly, so no pointer position or layout is involved.
	void accept() { fd->get_ok()->emit_signal("pressed"); }
	// The dialog holds more than one line edit, so this one is recognised by a marker written
	// through the dialog. The marker stays in the line afterwards; callers set their own text.
	LineEdit *file_line() {
		// The "File:" line is the one set_current_file writes.
		fd->set_current_file("probe");
		std::vector<LineEdit *> edits;
		collect_edits(fd->get_vbox(), edits);
		for (LineEdit *e : edits)
			if (e->get_text() == "probe")
				return e;
		return nullptr;
	}
	static void collect_edits(Node *p_node, std::vector<LineEdit *> &r_edits) {
		for (int i = 0; i < p_node->get_child_count(); i++) {
			if (LineEdit *e = Object::cast_to<LineEdit>(p_node->get_child(i)))
				r_edits.push_back(e);
			collect_edits(p_node->get_child(i), r_edits);
		}
	}
};

TEST_F(FileDialogTest, ListingFiltersAndHiddenFiles) {
	struct Case {
		const char *name;
		// The pattern comes first, with an optional description after a semicolon. It narrows the
		// files only: folders and "../" are listed whatever it says.
		const char *filter; // "" for none
		bool hidden;
		const char *rows;
	} cases[] = {
		{ "all", "", true, "../ out/ sub/ Zdir/ .hidden a.png B.txt " },
		{ "no hidden", "", false, "../ out/ sub/ Zdir/ a.png B.txt " },
		{ "pattern case-insensitive", "*.PNG ; Images", true, "../ out/ sub/ Zdir/ a.png " },
		{ "? matches no dot", "a?png", true, "../ out/ sub/ Zdir/ " },
		{ "? matches a letter", "?.txt", true, "../ out/ sub/ Zdir/ B.txt " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// One dialog serves all the cases, so the filter of the previous one has to be removed.
		fd->clear_filters();
		if (*c.filter)
			fd->add_filter(c.filter);
		fd->set_show_hidden_files(c.hidden);
		fd->popup_centered();
		// Folders come before files, and each group is sorted without regard to case: sub/ before
		// Zdir/, a.png before B.txt.
		EXPECT_EQ(rows(), c.rows);
		fd->hide();
	}
}

TEST_F(FileDialogTest, PathsSplitWithRootsWhole) {
	struct Case {
		const char *path;
		const char *dir;
		const char *file;
	} cases[] = {
		{ "res://a.png", "res://", "a.png" },
		{ "res://sub/pic.png", "res://sub", "pic.png" },
		{ "res://sub\\pic.png", "res://sub", "pic.png" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// Starts every case in a different folder, so the expected one can only come from the path
		// itself.
		fd->set_current_dir("res://Zdir");
		fd->set_current_path(c.path);
		EXPECT_EQ(fd->get_current_dir(), c.dir);
		EXPECT_EQ(fd->get_current_file(), c.file);
	}
	fd->set_mode(FileDialog::MODE_OPEN_FILE);
	// Joins the two halves again: a root already ends in slashes, so no further one may be put
	// before the name.
	fd->set_current_path("res://a.png");
	fd->popup_centered();
	accept();
	EXPECT_EQ(take(), "file_selected(res://a.png)");
}

TEST_F(FileDialogTest, OpenFilesReportsOnlyWhatWasChosen) {
	fd->set_mode(FileDialog::MODE_OPEN_FILES);
	fd->popup_centered();
	flush();
	accept(); // nothing chosen: nothing, not "res://../"
	EXPECT_EQ(take(), "");
	EXPECT_TRUE(fd->is_visible());
	// The parent entry is selected too but must not be reported. The result follows the order of
	// the listing, not of selection: sub/ comes first although it was chosen last.
	row("../")->select(0);
	row("a.png")->select(0);
	row("sub/")->select(0);
	accept();
	EXPECT_EQ(take(), "files_selected(res://sub/, res://a.png)");
	EXPECT_FALSE(fd->is_visible());
}

TEST_F(FileDialogTest, SaveRefusesEmptyAndEscapingNames) {
	fd->popup_centered();
	LineEdit *line = file_line();
	ASSERT_TRUE(line);
	// Blank names, relative paths that climb out (the fourth goes down one level and up two), an
	// absolute path and another root. Each must leave the dialog open and report nothing.
	for (const char *name : { "", "  ", "../out.txt", "sub/../../out.txt", "/tmp/out.txt", "user://x.txt" }) {
		SCOPED_TRACE(name);
		line->set_text(name);
		accept();
		EXPECT_EQ(take(), "");
		EXPECT_TRUE(fd->is_visible());
	}
	// Refused by the directory accessor: the dialog stays in its root.
	for (const char *dir : { "..", "/tmp", "res://out", "res://../" }) {
		SCOPED_TRACE(dir);
		fd->set_current_dir(dir);
		EXPECT_EQ(fd->get_current_dir(), "res://");
	}
	fd->set_mode(FileDialog::MODE_OPEN_FILE);
	// This file does exist behind the link, so the refusal comes from where the path leads and not
	// from a missing file.
	line->set_text("out/secret.txt");
	accept();
	EXPECT_EQ(take(), "");
	fd->set_mode(FileDialog::MODE_SAVE_FILE);
	// After all the refusals an ordinary name must still go through.
	line->set_text("new.txt");
	accept();
	EXPECT_EQ(take(), "file_selected(res://new.txt)");
}

TEST_F(FileDialogTest, OverwriteConfirmationReportsThePathAsked) {
	fd->add_filter("*.png ; Images");
	fd->popup_centered();
	LineEdit *line = file_line();
	line->set_text("sub/pic"); // gets ".png": an existing file
	accept();
	EXPECT_EQ(take(), "");
	// The folder part has moved into the current directory, so the line keeps only the name with
	// the extension taken from the filter.
	EXPECT_EQ(line->get_text(), "pic.png");
	ConfirmationDialog *confirm = nullptr;
	// The confirmation is not exposed by the dialog, so it is picked out of the direct children by
	// its text.
	for (int i = 0; i < fd->get_child_count(); i++) {
		ConfirmationDialog *c = Object::cast_to<ConfirmationDialog>(fd->get_child(i));
		if (c && c->get_text() == "File Exists, Overwrite?")
			confirm = c;
	}
	ASSERT_TRUE(confirm && confirm->is_visible());
	confirm->get_ok()->emit_signal("pressed");
	// The path includes sub, the one the question was asked about.
	EXPECT_EQ(take(), "file_selected(res://sub/pic.png)");
	EXPECT_FALSE(fd->is_visible());
}

TEST_F(FileDialogTest, OpenDirAndMakeFolder) {
	fd->set_mode(FileDialog::MODE_OPEN_DIR);
	fd->set_current_dir("res://sub");
	fd->popup_centered();
	// Files are still listed when choosing a folder, but cannot be selected.
	EXPECT_FALSE(row("pic.png")->is_selectable(0));
	accept();
	EXPECT_EQ(take(), "dir_selected(res://sub)");
	// The "Create Folder" dialog: a name below the directory is made and
	// entered; one that climbs out is refused with the error dialog.
	ConfirmationDialog *make = nullptr;
	for (int i = 0; i < fd->get_child_count(); i++) {
		ConfirmationDialog *c = Object::cast_to<ConfirmationDialog>(fd->get_child(i));
		if (c && c->get_title() == "Create Folder")
			make = c;
	}
	ASSERT_TRUE(make);
	std::vector<LineEdit *> edits;
	collect_edits(make, edits);
	ASSERT_EQ(edits.size(), 1u);
	fd->popup_centered();
	// The refused name comes first and must not change the directory, or the second folder would
	// end up elsewhere. From game/sub the first one would land beside game, which is where its
	// absence is checked.
	for (const char *name : { "../../escaped", "made" }) {
		edits[0]->set_text(name);
		make->get_ok()->emit_signal("pressed");
	}
	EXPECT_EQ(fd->get_current_dir(), "res://sub/made");
	EXPECT_TRUE(std::filesystem::is_directory(project.root() + "/game/sub/made"));
	EXPECT_FALSE(std::filesystem::exists(project.root() + "/escaped"));
	OutputCapture cap;
	// The valid values are 0 to 2, so 3 is the first one out of range.
	fd->set_access(FileDialog::Access(3));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_access out of size (3)." }));
}

TEST_F(FileDialogTest, ChooserFilledAndMayBeFreedByItsListener) {
	LineEditFileChooser *ch = place(memnew(LineEditFileChooser), Rect2(0, 0, 200, 20));
	FileDialog *d = ch->get_file_dialog();
	d->set_current_dir("res://");
	d->set_mode(FileDialog::MODE_OPEN_FILE);
	sig->watch(ch->get_line_edit(), "text_entered", 1);
	ch->get_button()->emit_signal("pressed");
	ASSERT_TRUE(d->is_visible());
	d->set_current_file("a.png");
	d->get_ok()->emit_signal("pressed");
	EXPECT_EQ(take(), "text_entered(res://a.png)");
	EXPECT_EQ(ch->get_line_edit()->get_text(), "res://a.png");
	NodeFreer *freer = memnew(NodeFreer);
	// The listener frees the chooser while the signal that started in its dialog is still being
	// handled, so nothing may touch either of them on the way back.
	freer->target = ch;
	ch->get_line_edit()->connect("text_entered", freer, "free1");
	ch->get_button()->emit_signal("pressed");
	d->get_ok()->emit_signal("pressed");
	// Cleared once the target is gone, which shows that the handler really ran.
	EXPECT_EQ(freer->target, nullptr);
	memdelete(freer);
}

} // namespace
