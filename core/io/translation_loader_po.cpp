/*************************************************************************/
/*  translation_loader_po.cpp                                            */
/*************************************************************************/
#include "core/io/translation_loader_po.h"

#include "core/os/file_access.h"
#include "core/translation.h"

namespace {

// One load's parser: the state of the line reader and what it has gathered.
struct PoReader {
	TranslationLoaderPO::Status status = TranslationLoaderPO::STATUS_NONE;
	String msg_id;
	String msg_str;
	String config; // the header entry's msgstr
	Ref<Translation> translation;

	// Stores the entry read so far. An entry with an empty msgid is the
	// header; only the first non-empty one counts.
	void finish_entry() {
		if (!msg_id.empty())
			translation->add_message(msg_id, msg_str);
		else if (config.empty())
			config = msg_str;
	}

	// Reads one line; false when the file is not in the subset.
	bool parse_line(const String &p_line) {
		String l = p_line.strip_edges();

		if (l.begins_with("msgid")) {
			if (status == TranslationLoaderPO::STATUS_READING_ID)
				return false; // msgid twice in a row, or msgid_plural
			finish_entry();
			l = l.substr(5, l.length()).strip_edges();
			status = TranslationLoaderPO::STATUS_READING_ID;
			msg_id = "";
			msg_str = "";
		}

		if (l.begins_with("msgstr")) {
			if (status != TranslationLoaderPO::STATUS_READING_ID)
				return false;
			// msgstr[n] is refused below: its rest does not open a string.
			l = l.substr(6, l.length()).strip_edges();
			status = TranslationLoaderPO::STATUS_READING_STRING;
		}

		if (l.empty() || l.begins_with("#"))
			return true;

		// msgctxt, other keywords, and strings before the first msgid.
		if (!l.begins_with("\"") || status == TranslationLoaderPO::STATUS_NONE)
			return false;

		// The closing quote is the first one that no backslash escapes; an
		// escape takes the character after its backslash with it, so a
		// string may end in an escaped backslash ("a\\").
		const int len = l.length();
		int end = -1;
		for (int i = 1; i < len; i++) {
			const CharType c = l.ord_at(i);
			if (c == '\\') {
				i++;
			} else if (c == '"') {
				end = i;
				break;
			}
		}
		if (end == -1)
			return false;

		const String text = l.substr(1, end - 1).c_unescape();
		if (status == TranslationLoaderPO::STATUS_READING_ID)
			msg_id += text;
		else
			msg_str += text;
		return true;
	}

	// Ends the file: a msgid still waiting for its msgstr fails.
	bool finish_file() {
		switch (status) {
			case TranslationLoaderPO::STATUS_READING_ID:
				return false;
			case TranslationLoaderPO::STATUS_READING_STRING:
				finish_entry();
				return true;
			default:
				return true;
		}
	}

	// The header's fields: only "X-Language" is used.
	void apply_config() {
		const Vector<String> fields = config.split("\n");
		for (int i = 0; i < fields.size(); i++) {
			const String field = fields[i].strip_edges();
			const int colon = field.find(":");
			if (colon == -1)
				continue;
			const String key = field.substr(0, colon).strip_edges();
			const String value = field.substr(colon + 1, field.length()).strip_edges();
			if (key == "X-Language")
				translation->set_locale(value);
		}
	}
};

} // namespace

RES TranslationLoaderPO::load(const String &p_path, const String &p_original_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, RES());

	PoReader reader;
	reader.translation = Ref<Translation>(memnew(Translation));

	// The text of the last read is parsed too: a file need not end with a
	// line break (msgfmt does not ask for one either).
	bool ok = true;
	while (ok) {
		const String line = f->get_line();
		const bool at_end = f->eof_reached();
		ok = reader.parse_line(line);
		if (ok && at_end) {
			ok = reader.finish_file();
			break;
		}
	}
	f->close();
	memdelete(f);

	if (!ok || reader.config.empty())
		ERR_FAIL_V(RES());

	reader.apply_config();
	return reader.translation;
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	if (p_path.extension().to_lower() == "po")
		return "Translation";
	return "";
}
