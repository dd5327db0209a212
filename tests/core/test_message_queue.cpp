/*************************************************************************/
/*  test_message_queue.cpp                                               */
/*************************************************************************/
#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Every delivery, as "tag.rec(arg,...)", "tag.value=arg" or "tag.notify(n)".
std::vector<std::string> deliveries;

std::string arg_text(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::INT:
			return std::to_string((int)p_value);
		case Variant::STRING:
			return String(p_value).utf8().get_data();
		case Variant::OBJECT:
			return "obj";
		default:
			return "?";
	}
}

// Records calls of "rec", sets of "value" and notifications; `action` runs
// after each recorded call.
class Target : public Object {
	OBJ_TYPE(Target, Object);

	Variant _rec(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string d = tag + ".rec(";
		for (int i = 0; i < p_argcount; i++)
			d += (i ? "," : "") + arg_text(*p_args[i]);
		deliveries.push_back(d + ")");
		r_error.error = Variant::CallError::CALL_OK;
		if (action)
			action();
		return Variant();
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec", &Target::_rec);
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (!(p_name == "value"))
			return false;
		deliveries.push_back(tag + ".value=" + arg_text(p_value));
		return true;
	}
	void _notification(int p_what) {
		// POSTINITIALIZE and PREDELETE come from memnew and memdelete.
		if (p_what > Object::NOTIFICATION_PREDELETE)
			deliveries.push_back(tag + ".notify(" + std::to_string(p_what) + ")");
	}

public:
	std::string tag;
	std::function<void()> action;
	std::function<void()> on_destroy; // runs in the destructor

	~Target() {
		if (on_destroy)
			on_destroy();
	}
};

Target *make_target(const char *p_tag) {
	Target *t = memnew(Target);
	t->tag = p_tag;
	return t;
}

// The printed lines, error reports left out.
std::vector<std::string> printed_lines(const std::string &p_text) {
	std::vector<std::string> out;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		if (line.find('\x1b') == std::string::npos)
			out.push_back(line);
	}
	return out;
}

class MessageQueueTest : public ::testing::Test {
protected:
	void SetUp() override { deliveries.clear(); }

	// Bytes of one record with no values: what a notification takes.
	static uint32_t record_size() {
		MessageQueue mq(1);
		mq.push_notification((ObjectID)0, 10); // ID 0: no object, skipped
		mq.flush();
		return mq.get_max_buffer_usage();
	}
};

TEST_F(MessageQueueTest, FlushDeliversEveryKindInQueuingOrder) {
	MessageQueue mq(16);
	ASSERT_EQ(MessageQueue::get_singleton(), &mq);
	Target *a = make_target("a");
	Target *b = make_target("b");
	// A message queued by a delivery comes after the ones queued before it.
	bool once = true;
	a->action = [&]() {
		if (once)
			mq.push_call(b, "rec", "late");
		once = false;
	};

	OutputCapture cap;
	EXPECT_EQ(mq.push_call(a, "rec", 1, "x"), OK);
	EXPECT_EQ(mq.push_set(b, "value", 7), OK);
	EXPECT_EQ(mq.push_notification(a, 40), OK);
	EXPECT_EQ(mq.push_call(b->get_instance_ID(), "rec"), OK);
	EXPECT_TRUE(deliveries.empty()); // nothing runs when queued

	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "a.rec(1,x)", "b.value=7", "a.notify(40)", "b.rec()", "b.rec(late)" }));
	EXPECT_EQ(cap.text(), "");

	deliveries.clear();
	mq.flush(); // emptied
	EXPECT_TRUE(deliveries.empty());
	memdelete(a);
	memdelete(b);
}

TEST_F(MessageQueueTest, StoresUpToTheLastValueAndDeliversUpToTheFirstNil) {
	const uint32_t rec = record_size();
	const uint32_t val = sizeof(Variant);
	struct Row {
		std::vector<Variant> args; // up to five; NIL fills the rest
		const char *delivered;
		uint32_t bytes;
	} rows[] = {
		{ {}, "t.rec()", rec },
		{ { 1, Variant(), 3 }, "t.rec(1)", rec + 3 * val },
		{ { 1, 2 }, "t.rec(1,2)", rec + 2 * val },
		{ { Variant(), Variant(), Variant(), Variant(), 5 }, "t.rec()", rec + 5 * val },
		{ { 1, 2, 3, 4, 5 }, "t.rec(1,2,3,4,5)", rec + 5 * val },
	};
	MessageQueue mq(1);
	Target *t = make_target("t");
	for (const Row &r : rows) {
		SCOPED_TRACE(r.delivered);
		Variant a[5];
		for (size_t i = 0; i < r.args.size(); i++)
			a[i] = r.args[i];
		deliveries.clear();
		ASSERT_EQ(mq.push_call(t, "rec", a[0], a[1], a[2], a[3], a[4]), OK);
		mq.flush();
		EXPECT_EQ(deliveries, std::vector<std::string>{ r.delivered });
		EXPECT_EQ(mq.get_max_buffer_usage(), (int)r.bytes);
	}
	memdelete(t);
}

TEST_F(MessageQueueTest, FreedTargetIsSkippedSilentlyAndItsValuesReleased) {
	MessageQueue mq(4);
	Target *gone = make_target("gone");
	Target *live = make_target("live");
	Ref<Reference> held = memnew(Reference);
	ASSERT_EQ(held->reference_get_count(), 1);

	const ObjectID gone_id = gone->get_instance_ID();
	mq.push_call(gone, "rec", Variant(held), 2);
	mq.push_set(gone, "value", Variant(held));
	mq.push_notification(gone, 50);
	mq.push_call(live, "rec", 3);
	EXPECT_EQ(held->reference_get_count(), 3); // the queue holds two counts
	memdelete(gone);
	ASSERT_EQ(ObjectDB::get_instance(gone_id), nullptr);

	OutputCapture cap;
	mq.flush();
	EXPECT_EQ(deliveries, std::vector<std::string>{ "live.rec(3)" });
	EXPECT_EQ(cap.text(), "");
	EXPECT_EQ(held->reference_get_count(), 1);
	memdelete(live);
}

TEST_F(MessageQueueTest, FullQueueReportsAndDropsTheMessageOnly) {
	const uint32_t rec = record_size();
	const char *full_error = "Condition ' (buffer_end+room_needed) >= buffer_size ' is true. returned: ERR_OUT_OF_MEMORY";
	enum Kind { CALL,
		SET,
		NOTIFY };
	struct Row {
		Kind kind;
		bool target_freed;
		std::string first_line; // %ID% stands for the target's instance ID
	} rows[] = {
		{ CALL, false, "failed method: Target:rec target ID: %ID%" },
		{ SET, false, "failed set: Target:value target ID: %ID%" },
		{ NOTIFY, false, "failed notification: 9 target ID: %ID%" },
		// No live object: the class name is empty, the queued calls are nulls.
		{ CALL, true, "failed method: :rec target ID: %ID%" },
	};

	for (const Row &r : rows) {
		SCOPED_TRACE(r.first_line);
		deliveries.clear();
		MessageQueue mq(1); // 1024 bytes
		Target *t = make_target("t");
		const std::string id = std::to_string(t->get_instance_ID());

		// Fill with one-value calls until the next would not fit.
		int queued = 0;
		while ((queued + 1) * (rec + sizeof(Variant)) < 1024) {
			ASSERT_EQ(mq.push_call(t, "rec", queued), OK);
			queued++;
		}
		const std::string total = "TOTAL BYTES: " + std::to_string(queued * (rec + sizeof(Variant)));
		const std::string count = std::to_string(queued);
		if (r.target_freed) {
			memdelete(t);
			t = nullptr;
		}
		const ObjectID target_id = std::stoul(id);

		Error err;
		OutputCapture cap;
		switch (r.kind) {
			case CALL:
				err = mq.push_call(target_id, "rec", "dropped");
				break;
			case SET:
				err = mq.push_set(target_id, "value", "dropped");
				break;
			default:
				err = mq.push_notification(target_id, 9);
				break;
		}
		EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
		std::string first = r.first_line;
		first.replace(first.find("%ID%"), 4, id);
		std::vector<std::string> expected = { first, total };
		if (r.target_freed)
			expected.push_back("NULL count: " + count);
		else
			expected.insert(expected.end(), { "NULL count: 0", "CALL rec: " + count });
		EXPECT_EQ(printed_lines(cap.text()), expected);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ full_error });

		// The queued calls are intact and delivered in order.
		mq.flush();
		EXPECT_EQ(mq.get_max_buffer_usage(), (int)(queued * (rec + sizeof(Variant))));
		if (t) {
			ASSERT_EQ((int)deliveries.size(), queued);
			for (int i = 0; i < queued; i++)
				EXPECT_EQ(deliveries[i], "t.rec(" + std::to_string(i) + ")");
			memdelete(t);
		} else {
			EXPECT_TRUE(deliveries.empty());
		}
	}
}

TEST_F(MessageQueueTest, AMessageEndingExactlyAtTheBufferEndIsRefused) {
	const uint32_t rec = record_size();
	ASSERT_EQ(3072 % rec, 0u) << "the 3 KiB buffer must hold a whole number of records";
	MessageQueue mq(3);
	Target *t = make_target("t");
	const uint32_t fit = 3072 / rec - 1;
	for (uint32_t i = 0; i < fit; i++)
		ASSERT_EQ(mq.push_notification(t, 10), OK);

	OutputCapture cap;
	EXPECT_EQ(mq.push_notification(t, 10), ERR_OUT_OF_MEMORY); // would end at 3072
	cap.take();
	mq.flush();
	EXPECT_EQ(deliveries.size(), fit);
	memdelete(t);
}

TEST_F(MessageQueueTest, SizeComesFromTheSettingOrItsDefault) {
	const uint32_t rec = record_size();
	const char *too_big = "Message queue size does not fit 32 bits; using the default.";
	struct Row {
		Variant setting_kb; // NIL: no settings store
		uint32_t bytes;
		std::vector<std::string> errors;
	} rows[] = {
		{ Variant(), 1048576, {} },
		{ 2, 2048, {} },
		{ 4194304, 1048576, { too_big } }, // 2^32 bytes
		{ -1, 1048576, { too_big } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(String(r.setting_kb).utf8().get_data()));
		Globals *g = nullptr;
		if (r.setting_kb.get_type() != Variant::NIL) {
			g = memnew(Globals);
			g->set("core/message_queue_size_kb", r.setting_kb);
		}
		std::unique_ptr<MessageQueue> mq;
		{
			OutputCapture cap;
			mq.reset(new MessageQueue);
			EXPECT_EQ(cap.errors(), r.errors);
		}
		if (g)
			memdelete(g);

		// Notifications fit while one byte stays free.
		const uint32_t fit = (r.bytes - 1) / rec;
		for (uint32_t i = 0; i < fit; i++)
			ASSERT_EQ(mq->push_notification(1, 10), OK);
		{
			OutputCapture cap;
			EXPECT_EQ(mq->push_notification(1, 10), ERR_OUT_OF_MEMORY);
		}
		mq->flush();
		EXPECT_EQ(mq->get_max_buffer_usage(), (int)(fit * rec));
	}
}

TEST_F(MessageQueueTest, NotificationNumbersAreDeliveredUnchanged) {
	MessageQueue mq(1);
	Target *t = make_target("t");
	const int numbers[] = { 2, 32767, 32768, 70000 };
	for (int n : numbers)
		ASSERT_EQ(mq.push_notification(t, n), OK);
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "t.notify(2)", "t.notify(32767)", "t.notify(32768)", "t.notify(70000)" }));

	// A negative number is refused; nothing is queued.
	OutputCapture cap;
	EXPECT_EQ(mq.push_notification(t, -1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_notification<0 ' is true. returned: ERR_INVALID_PARAMETER" });
	deliveries.clear();
	mq.flush();
	EXPECT_EQ(mq.get_max_buffer_usage(), 0);
	memdelete(t);
}

TEST_F(MessageQueueTest, NullObjectIsRefused) {
	MessageQueue mq(1);
	OutputCapture cap;
	EXPECT_EQ(mq.push_call((Object *)nullptr, "rec"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(mq.push_set((Object *)nullptr, "value", 1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(mq.push_notification((Object *)nullptr, 3), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), std::vector<std::string>(3, "Parameter ' p_object ' is null."));
	mq.flush();
	EXPECT_EQ(mq.get_max_buffer_usage(), 0);
}

TEST_F(MessageQueueTest, StatisticsCountsQueuedMessages) {
	const uint32_t rec = record_size();
	MessageQueue mq(1);
	{
		OutputCapture cap;
		mq.statistics();
		EXPECT_EQ(printed_lines(cap.text()), (std::vector<std::string>{ "TOTAL BYTES: 0", "NULL count: 0" }));
	}

	Target *t = make_target("t");
	mq.push_notification(t, 5);
	mq.push_notification(t, 3);
	mq.push_notification(t, 5);
	mq.push_set(t, "value", 1);
	mq.push_call(t, "rec");
	mq.push_call(12345, "rec"); // no such object
	OutputCapture cap;
	mq.statistics();
	const std::string total = "TOTAL BYTES: " + std::to_string(6 * rec + sizeof(Variant));
	EXPECT_EQ(printed_lines(cap.text()), (std::vector<std::string>{ total, "NULL count: 1", "SET value: 1", "CALL rec: 1", "NOTIFY 3: 1", "NOTIFY 5: 2" }));
	EXPECT_TRUE(cap.errors().empty());
	memdelete(t);
}

TEST_F(MessageQueueTest, MaxBufferUsageIsTheLatestFlushNotTheMaximum) {
	const uint32_t rec = record_size();
	MessageQueue mq(16);
	for (int i = 0; i < 10; i++)
		mq.push_notification(1, 10);
	mq.flush();
	EXPECT_EQ(mq.get_max_buffer_usage(), (int)(10 * rec));
	mq.push_notification(1, 10);
	mq.flush();
	EXPECT_EQ(mq.get_max_buffer_usage(), (int)rec);
}

// The latest flush's usage, asked on one thread while another flushes what
// was queued before and then the empty queue, a hundred times during the
// asking: always the size of the first batch or nothing.
TEST_F(MessageQueueTest, MaxBufferUsageIsAskedWhileAnotherThreadFlushes) {
	const uint32_t rec = record_size();
	const int QUEUED = 100;
	MessageQueue mq(16);
	for (int i = 0; i < QUEUED; i++)
		ASSERT_EQ(mq.push_notification((ObjectID)0, 10), OK);
	std::atomic<bool> done(false);
	std::atomic<int> flushes(0);
	std::thread flusher([&]() {
		while (!done.load()) {
			mq.flush();
			flushes++;
		}
	});
	int other = 0; // answers that are neither
	const int first = flushes.load();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
	while (flushes.load() - first < 100 && std::chrono::steady_clock::now() < deadline) {
		const int used = mq.get_max_buffer_usage();
		if (used != 0 && used != (int)(QUEUED * rec))
			other++;
	}
	done = true;
	flusher.join();
	EXPECT_GE(flushes.load() - first, 100);
	EXPECT_EQ(other, 0);
	EXPECT_EQ(mq.get_max_buffer_usage(), 0);
}

TEST_F(MessageQueueTest, SecondQueueIsRefusedAndLeavesTheFirstInPlace) {
	MessageQueue first(1);
	Target *t = make_target("t");
	{
		OutputCapture cap;
		MessageQueue *second = new MessageQueue(1);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
		EXPECT_EQ(MessageQueue::get_singleton(), &first);
		cap.take();
		EXPECT_EQ(second->push_call(t, "rec"), ERR_OUT_OF_MEMORY); // it has no buffer
		delete second;
	}
	EXPECT_EQ(MessageQueue::get_singleton(), &first);
	first.push_call(t, "rec");
	first.flush();
	EXPECT_EQ(deliveries, std::vector<std::string>{ "t.rec()" });
	memdelete(t);
}

TEST_F(MessageQueueTest, FlushNestedInADeliveryDeliversEachMessageOnce) {
	MessageQueue mq(4);
	Target *a = make_target("a");
	Target *b = make_target("b");
	Target *c = make_target("c");
	bool once = true;
	a->action = [&]() {
		if (!once)
			return;
		once = false;
		mq.push_call(b, "rec", "queued-by-a");
		mq.flush(); // delivers c, then b; a is not delivered again
		mq.push_call(c, "rec", "after-inner");
	};
	mq.push_call(a, "rec");
	mq.push_call(c, "rec");
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "a.rec()", "c.rec()", "b.rec(queued-by-a)", "c.rec(after-inner)" }));

	deliveries.clear();
	mq.flush(); // the queue ended empty
	EXPECT_TRUE(deliveries.empty());
	mq.push_call(b, "rec", 1);
	mq.flush();
	EXPECT_EQ(deliveries, std::vector<std::string>{ "b.rec(1)" });
	memdelete(a);
	memdelete(b);
	memdelete(c);
}

TEST_F(MessageQueueTest, ASelfRequeuingMethodRunsUntilTheBufferIsFull) {
	const uint32_t rec = record_size();
	MessageQueue mq(1);
	Target *t = make_target("t");
	int refused = 0;
	t->action = [&]() {
		if (mq.push_call(t, "rec") != OK)
			refused++;
	};
	mq.push_call(t, "rec");
	OutputCapture cap;
	mq.flush();
	// Every delivery re-queues; the buffer is emptied only when the flush
	// ends, so the flush stops after the buffer filled once.
	EXPECT_EQ(deliveries.size(), (size_t)((1024 - 1) / rec));
	EXPECT_EQ(refused, 1);
	memdelete(t);
}

TEST_F(MessageQueueTest, DeferredSignalsAndCallDeferredWaitForTheFlush) {
	MessageQueue mq(4);
	Target *src = make_target("src");
	Target *dst = make_target("dst");
	src->add_user_signal(MethodInfo("ping"));
	ASSERT_EQ(src->connect("ping", dst, "rec", varray("bound"), Object::CONNECT_DEFERRED), OK);

	src->emit_signal("ping", 1);
	dst->call_deferred("rec", "deferred");
	EXPECT_TRUE(deliveries.empty());
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "dst.rec(1,bound)", "dst.rec(deferred)" }));

	// A target freed before the flush gets nothing.
	deliveries.clear();
	src->emit_signal("ping", 2);
	memdelete(dst);
	mq.flush();
	EXPECT_TRUE(deliveries.empty());
	memdelete(src);
}

TEST_F(MessageQueueTest, ThreadsQueueWhileTheMainThreadFlushes) {
	const int THREADS = 4;
	const int PER_THREAD = 2000;
	MessageQueue mq(1024);
	Target *t = make_target("t");
	std::vector<int> next(THREADS, 0);
	bool in_order = true;

	std::atomic<int> done(0);
	std::vector<std::thread> producers;
	for (int th = 0; th < THREADS; th++) {
		producers.emplace_back([&, th]() {
			for (int i = 0; i < PER_THREAD; i++)
				mq.push_call(t, "rec", th, i);
			done++;
		});
	}
	while (done.load() < THREADS)
		mq.flush();
	for (std::thread &p : producers)
		p.join();
	mq.flush();

	// Each thread's calls arrive once each and in that thread's order.
	ASSERT_EQ(deliveries.size(), (size_t)(THREADS * PER_THREAD));
	for (const std::string &d : deliveries) {
		int th = 0, i = 0;
		ASSERT_EQ(sscanf(d.c_str(), "t.rec(%d,%d)", &th, &i), 2) << d;
		if (i != next[th])
			in_order = false;
		next[th] = i + 1;
	}
	EXPECT_TRUE(in_order);
	for (int th = 0; th < THREADS; th++)
		EXPECT_EQ(next[th], PER_THREAD);
	memdelete(t);
}

// A delivery runs without the queue's lock: another thread may queue during
// it, even one holding the global lock (as print and error handlers do)
// while the delivery itself takes the global lock.
TEST_F(MessageQueueTest, DeliveriesRunWithoutTheQueueLock) {
	MessageQueue mq(64);
	Target *t = make_target("t");
	std::atomic<bool> pushed(false);
	bool pushed_during_delivery = false;
	std::thread handler;
	t->action = [&]() {
		if (handler.joinable())
			return; // the handler's own message
		handler = std::thread([&]() {
			_GlobalLock global;
			mq.push_call(t, "rec", "from handler");
			pushed = true;
		});
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
		while (!pushed.load() && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		pushed_during_delivery = pushed.load();
		// Taken only once the handler is done: were the queue's lock held
		// here, the two threads would wait on each other for ever.
		if (pushed_during_delivery)
			_GlobalLock global;
	};
	mq.push_call(t, "rec", 1);
	mq.flush();
	handler.join();
	EXPECT_TRUE(pushed_during_delivery);
	// Queued during the delivery, delivered by the same flush.
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "t.rec(1)", "t.rec(from handler)" }));
	memdelete(t);
}

// Records every property set as "name=value".
class AnyPropertyTarget : public Object {
	OBJ_TYPE(AnyPropertyTarget, Object);

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		deliveries.push_back(String(p_name).utf8().get_data() + std::string("=") + arg_text(p_value));
		return true;
	}
};

// Names made at run time whose last other reference goes before the flush,
// more of them than one block of the queue's name store holds, with calls
// of one name between them: each record still delivers its own name.
TEST_F(MessageQueueTest, EveryRecordKeepsItsOwnNameUntilItIsDelivered) {
	MessageQueue mq(64);
	AnyPropertyTarget *p = memnew(AnyPropertyTarget);
	Target *t = make_target("t");
	std::vector<std::string> expected;
	for (int i = 0; i < 150; i++) {
		{
			StringName name = String("prop_") + itos(i % 100);
			ASSERT_EQ(mq.push_set(p, name, i), OK);
		}
		ASSERT_EQ(mq.push_call(t, "rec", i), OK);
		expected.push_back("prop_" + std::to_string(i % 100) + "=" + std::to_string(i));
		expected.push_back("t.rec(" + std::to_string(i) + ")");
	}
	mq.flush();
	EXPECT_EQ(deliveries, expected);

	// The store starts again after the flush that emptied the queue.
	deliveries.clear();
	mq.push_set(p, String("prop_") + itos(7), 1);
	mq.flush();
	EXPECT_EQ(deliveries, std::vector<std::string>{ "prop_7=1" });
	memdelete(p);
	memdelete(t);
}

// A target that frees itself in its first delivery gets nothing after it,
// though the records that follow name it by the same ID.
TEST_F(MessageQueueTest, ATargetFreedByItsOwnDeliveryGetsNoMore) {
	MessageQueue mq(4);
	Target *t = make_target("t");
	Target *u = make_target("u");
	t->action = [&]() { memdelete(t); };
	mq.push_call(t, "rec", 1);
	mq.push_call(t, "rec", 2);
	mq.push_notification(t, 50);
	mq.push_set(t, "value", 3);
	mq.push_call(u, "rec", 4);
	mq.push_call(t, "rec", 5);
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "t.rec(1)", "u.rec(4)" }));
	memdelete(u);
}

// A target that frees itself in its delivery goes before the next record
// is delivered, and a flush from its destructor keeps queuing order.
TEST_F(MessageQueueTest, ADestructorThatFlushesKeepsQueuingOrder) {
	MessageQueue mq(4);
	Target *a = make_target("a");
	Target *b = make_target("b");
	a->action = [&]() { memdelete(a); };
	a->on_destroy = [&]() {
		deliveries.push_back("a gone");
		mq.flush();
	};
	mq.push_call(a, "rec", 1);
	mq.push_call(b, "rec", 2);
	mq.push_call(b, "rec", 3);
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "a.rec(1)", "a gone", "b.rec(2)", "b.rec(3)" }));
	memdelete(b);
}

// Flushes nested two deep, each queuing before it flushes: the deliveries
// keep queuing order, and each message arrives once.
TEST_F(MessageQueueTest, FlushesNestedTwoDeepKeepQueuingOrder) {
	MessageQueue mq(4);
	Target *a = make_target("a");
	Target *b = make_target("b");
	Target *c = make_target("c");
	int a_runs = 0, b_runs = 0;
	a->action = [&]() {
		if (a_runs++)
			return;
		mq.push_call(c, "rec", "d");
		mq.flush();
	};
	b->action = [&]() {
		if (b_runs++)
			return;
		mq.push_call(c, "rec", "e");
		mq.flush();
	};
	mq.push_call(a, "rec");
	mq.push_call(b, "rec");
	mq.push_call(c, "rec");
	mq.flush();
	EXPECT_EQ(deliveries, (std::vector<std::string>{ "a.rec()", "b.rec()", "c.rec()", "c.rec(d)", "c.rec(e)" }));
	memdelete(a);
	memdelete(b);
	memdelete(c);
}

// Counts its deliveries in the object itself, so that a delivery reaching a
// freed object writes freed memory.
class DeliveryCounter : public Object {
	OBJ_TYPE(DeliveryCounter, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("hit", &DeliveryCounter::hit);
	}

public:
	static std::atomic<int> delivered;
	int hits = 0;
	void hit() {
		hits++;
		delivered++;
	}
};

std::atomic<int> DeliveryCounter::delivered(0);

// One deferred call to each of a round's objects, delivered by the main
// thread's flush while a worker deletes the objects: each delivery either
// finds its object whole or finds it gone, and none is delivered twice.
// Rows: whether the objects are made on the main thread (their calls are
// then counted by the home thread's plain count) or on the worker.
TEST_F(MessageQueueTest, DeferredCallsRacingTheirTargetsDeletionOnAWorkerAreSafe) {
	const int OBJECTS = 512;
	MessageQueue mq(1024);
	for (bool made_on_worker : { false, true }) {
		SCOPED_TRACE(made_on_worker ? "made on the worker" : "made on the main thread");
		const int before = ObjectDB::get_object_count();
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
		int rounds = 0;
		int over = 0; // rounds that delivered more calls than were queued
		while (std::chrono::steady_clock::now() < deadline && rounds < 2000) {
			std::vector<DeliveryCounter *> objects(OBJECTS);
			auto make = [&]() {
				for (DeliveryCounter *&o : objects) {
					o = memnew(DeliveryCounter);
					o->call_deferred("hit");
				}
			};
			if (!made_on_worker)
				make();
			std::atomic<bool> made(!made_on_worker);
			DeliveryCounter::delivered = 0;
			std::thread worker([&]() {
				if (made_on_worker) {
					make();
					made = true;
				}
				for (DeliveryCounter *o : objects)
					memdelete(o);
			});
			while (!made.load())
				std::this_thread::yield();
			mq.flush();
			worker.join();
			mq.flush();
			if (DeliveryCounter::delivered.load() > OBJECTS)
				over++;
			rounds++;
		}
		EXPECT_GT(rounds, 0);
		EXPECT_EQ(over, 0) << "of " << rounds << " rounds";
		EXPECT_EQ(ObjectDB::get_object_count(), before);
	}
}

// A full queue names the class of each target it refuses while a worker
// deletes those targets: the class, or no name once the target is gone.
TEST_F(MessageQueueTest, AFullQueueNamesTargetsThatAWorkerDeletes) {
	const int OBJECTS = 64;
	MessageQueue mq(1);
	while (mq.push_notification((ObjectID)0, 10) == OK) {
	}
	OutputCapture cap;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
	int rounds = 0;
	int misnamed = 0;
	while (std::chrono::steady_clock::now() < deadline && rounds < 500) {
		std::vector<DeliveryCounter *> objects(OBJECTS);
		for (DeliveryCounter *&o : objects)
			o = memnew(DeliveryCounter);
		std::vector<ObjectID> ids;
		for (DeliveryCounter *o : objects)
			ids.push_back(o->get_instance_ID());
		std::thread worker([&]() {
			for (DeliveryCounter *o : objects)
				memdelete(o);
		});
		for (ObjectID id : ids)
			mq.push_call(id, "hit");
		worker.join();
		for (const std::string &line : printed_lines(cap.take())) {
			if (line.compare(0, 15, "failed method: ") != 0)
				continue;
			const std::string name = line.substr(15, line.find(':', 15) - 15);
			if (name != "DeliveryCounter" && name != "")
				misnamed++;
		}
		rounds++;
	}
	EXPECT_GT(rounds, 0);
	EXPECT_EQ(misnamed, 0);
	mq.flush();
}

} // namespace
