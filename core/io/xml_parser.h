/*************************************************************************/
/*  xml_parser.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_IO_XML_PARSER_H
#define VARLO_CORE_IO_XML_PARSER_H

// XMLParser: a small, forgiving pull parser of XML for scripts.
//
// The whole document is copied into one buffer with a zero byte after it;
// each read() walks a single cursor over it and makes at most one node
// current (an opening or empty element with its attributes, a closing
// element, a text run, a comment, a CDATA section or a "<?...>" definition),
// which the getters then describe. Nothing is validated and no tree is
// built: closing tags are not matched against opening ones, and malformed
// markup simply yields whatever nodes the scanning rules make of it, never an
// error.
//
// Bounds: every scan stops at the zero byte that ends the buffer (a zero byte
// inside the document ends it too), so no input makes the cursor leave the
// buffer. A tag cut off by the end of the data (an opening element, a closing
// element, a comment, a definition, a CDATA section) still makes its node
// from what is there; in particular an opening element cut off before its
// ">" is NODE_ELEMENT with the attributes read so far and keeps the previous
// node's name. Each parse step moves the cursor forward or reaches the end,
// so reading always terminates, and memory stays at the document size plus
// the current node.
//
// The parser works on bytes and decodes names, texts and values from UTF-8
// when a node is made. Entity replacement knows only &amp; &lt; &gt; &quot;
// and &apos;. No line count is kept: get_current_line() is always 0.

#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class XMLParser : public Reference {
	OBJ_TYPE(XMLParser, Reference);

public:
	/// What the current node is (also the script constants NODE_*).
	enum NodeType {
		NODE_NONE, ///< nothing read yet, or closed
		NODE_ELEMENT, ///< an opening element, or an empty one (<a/>)
		NODE_ELEMENT_END, ///< a closing element (</a>)
		NODE_TEXT, ///< character data between tags
		NODE_COMMENT, ///< <!-- ... --> and any other <! construct but CDATA
		NODE_CDATA, ///< <![CDATA[ ... ]]>
		NODE_UNKNOWN ///< a <? ... > definition, such as the XML declaration
	};

	/// One attribute of an element, in document order.
	struct Attribute {
		String name;
		String value;
	};

	/// Files longer than this are refused: every offset into the buffer must
	/// fit an int, and the buffer needs one byte more than the file.
	static constexpr uint64_t MAX_DOCUMENT_LENGTH = 0x7FFFFFFE;

private:
	char *data; // the document and a zero byte; null when nothing is open
	char *P; // the read cursor into data
	uint64_t length; // document bytes, the zero byte not counted
	Vector<String> special_characters; // replacement character, then entity name and ";"
	String node_name; // element name, or the text of a text, comment, CDATA or definition node
	bool node_empty;
	NodeType node_type;
	uint64_t node_offset; // where the read that made the current node began
	Vector<Attribute> attributes; // of the last element parsed

	// Releases the buffer (the node fields are left alone).
	void _free_data();
	// p_str with the five known entities replaced by their characters.
	String _replace_special_characters(const String &p_str) const;
	// One parse step: makes the next node current, or none at the end.
	void _parse_current_node();
	// Cursor on the first byte after "<".
	void _parse_opening_xml_element();
	// Cursor on the "/" after "<".
	void _parse_closing_xml_element();
	// Cursor on the "?" after "<".
	void _parse_definition();
	// Cursor on the "!" after "<", the next byte "[".
	void _parse_cdata();
	// Cursor on the "!" after "<", the next byte not "[".
	void _parse_comment();

protected:
	static void _bind_methods();

public:
	/// Reads the whole file at p_path into a new document (replacing the one
	/// open before); an empty file gives ERR_FILE_CORRUPT and leaves nothing
	/// readable.
	Error open(const String &p_path);
	/// Copies p_buffer into a new document; an empty buffer gives ERR_INVALID_DATA.
	Error open_buffer(const Vector<uint8_t> &p_buffer);
	/// Releases the document; node type NONE, offset 0, not empty (the name
	/// and attributes of the last node stay).
	void close();

	/// One parse step: OK, or ERR_FILE_EOF when there is nothing left to read
	/// (an OK step at the very end may make no node and keep the current one).
	Error read();
	/// Moves the cursor to byte p_pos and reads there; seeking to a node's
	/// offset reads that node again.
	Error seek(uint64_t p_pos);
	/// From a non-empty opening element, reads up to its closing element
	/// (counting nested opening and closing elements); does nothing when the
	/// current node is flagged empty.
	void skip_section();

	/// The current node's type.
	NodeType get_node_type() const;
	/// The current node's name or content; "" with an error for a text node.
	String get_node_name() const;
	/// A text node's text; "" with an error for every other type.
	String get_node_data() const;
	/// The byte offset at which the read that made the current node began.
	uint64_t get_node_offset() const;
	/// Whether the current element is empty (<a/>).
	bool is_empty() const;
	/// Always 0: no line count is kept.
	int get_current_line() const;

	/// Number of attributes of the last element parsed.
	int get_attribute_count() const;
	/// The name of attribute p_idx; "" with an error outside the range.
	String get_attribute_name(int p_idx) const;
	/// The value of attribute p_idx; "" with an error outside the range.
	String get_attribute_value(int p_idx) const;
	/// Whether an attribute is named exactly p_name.
	bool has_attribute(const String &p_name) const;
	/// The value of the first attribute named p_name; "" with an error when none is.
	String get_attribute_value(const String &p_name) const;
	/// The value of the first attribute named p_name; "" silently when none is.
	String get_attribute_value_safe(const String &p_name) const;

	XMLParser();
	~XMLParser();
};

#endif // VARLO_CORE_IO_XML_PARSER_H
