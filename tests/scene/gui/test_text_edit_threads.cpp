/*************************************************************************/
/*  test_text_edit_threads.cpp                                           */
/*************************************************************************/
// A text editor asks its tooltip hook on the main thread while another
// thread frees the hook's object.

#include "widget_test_util.h"

#include "scene/gui/text_edit.h"
#include "support/thread_freeing.h"

#include <atomic>
#include <thread>

namespace {

// Not a node: its deletion runs on whichever thread frees it.
class TextEditThreadTip : public Object {
	OBJ_TYPE(TextEditThreadTip, Object);

public:
	static std::atomic<int> destroyed;
	String tip(const String &p_word, const Variant &p_ud) { return p_word + "|" + String(p_ud); }
	~TextEditThreadTip() { destroyed++; }

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("tip", &TextEditThreadTip::tip); }
};

std::atomic<int> TextEditThreadTip::destroyed(0);

class TextEditThreadsTest : public WidgetTest {};

// Each round a fresh hook object is freed by another thread at a different
// moment of the questions: each answer is the hook's, asked of the whole
// object, or the editor's own once the object is gone.
TEST_F(TextEditThreadsTest, ATooltipHookFreedOnAnotherThreadIsAskedWholeOrNotAtAll) {
	if (!ObjectTypeDB::type_exists("TextEditThreadTip"))
		ObjectTypeDB::register_type<TextEditThreadTip>();
	TextEdit *te = place(memnew(TextEdit), Rect2(10, 10, 200, 100));
	te->set_text("foo");
	te->set_tooltip("own");
	const int ROUNDS = 1500;
	TextEditThreadTip::destroyed = 0;
	varlo_test::RoundFreer freer(ROUNDS, 37, 20);
	int wrong = 0;
	for (int round = 0; round < ROUNDS; round++) {
		TextEditThreadTip *src = memnew(TextEditThreadTip);
		te->set_tooltip_request_func(src, "tip", 7);
		wrong += te->get_tooltip(Point2(3, 3)) == "foo|7" ? 0 : 1;
		freer.go(round, src);
		String tip;
		do {
			tip = te->get_tooltip(Point2(3, 3));
			wrong += (tip == "foo|7" || tip == "own") ? 0 : 1;
		} while (!freer.freed(round));
		wrong += te->get_tooltip(Point2(3, 3)) == "own" ? 0 : 1;
	}
	freer.join();
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(TextEditThreadTip::destroyed.load(), ROUNDS);
}

} // namespace
