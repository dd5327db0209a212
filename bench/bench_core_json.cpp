/*************************************************************************/
/*  bench_core_json.cpp                                                  */
/*************************************************************************/
// JSON on one ~10 MiB document (an object holding an array of records with
// strings, integers, reals, booleans, nulls, nested objects and arrays),
// side by side with RapidJSON (header-only) on the same text:
//   - Parse: JSON::parse of the document (already a String, as
//     Dictionary::parse_json gets it) into a Dictionary; the peer parses the
//     UTF-8 bytes into a DOM (default flags, a fresh Document each time).
//   - ParseUtf8: what a game does with a file, the UTF-8 bytes made a String
//     (String::utf8) and then parsed; the peer is the same Parse.
//   - FirstParse: the first ParseUtf8 in the process and the one after it,
//     timed once each (first_ms, second_ms) with the pages each touched
//     for the first time (first_faults, second_faults): what a fresh
//     process pays more the first time. It runs before every other case.
//   - Print: JSON::print of the parsed Dictionary; the peer writes its DOM
//     with a Writer into a StringBuffer.
//   - PrintUtf8: what a game does to save it, JSON::print and then the text
//     made UTF-8 bytes (String::utf8); the peer is the same Print, whose
//     buffer already holds UTF-8.
// VARLO_BENCH_THP=off in the environment switches transparent huge pages
// off for the process (prctl PR_SET_THP_DISABLE) before main, so before
// the heap's first growth; the context lines at the start say which state
// the run had ("thp: on" or "thp: off"). The heap advises its growth huge
// pages where the system allows them, and the cases do not cost the same
// in both states.
// Bytes processed are the document's bytes, so the figures read as MB/s of
// JSON text.
//
// Figures (RelWithDebInfo -O2, ms, medians of five runs taken in turn with
// the program before, three repetitions each, pinned to one core of a
// machine loaded by other builds; ratio to RapidJSON's Parse (Print: its
// Print) of the same run, median of the five). After: an escaped text
// decoded in one pass into a scratch block from its first escape; keys,
// strings, numbers, literals and opening brackets read at once after the
// spaces, without the general token, the string, number and value readers
// inlined into the member and element loops; the value stacks' block and
// capacity kept beside their vectors; a member's key built in its stack
// slot when read and taken off when no value follows (a nested object
// takes its values' base apart); shared texts of two or three code points
// compared as two words:
//   case          before          after           RapidJSON
//   Parse         105   (2.24)    80.8  (1.78)    45-49
//   ParseUtf8     105   (2.49)    77.5  (2.05)    45-49
//   Print         51.8  (1.50)    45.8  (1.32)    31-38
// Two parses take 17.7 % fewer instructions (1,086 M to 894 M in
// JSON::parse, callgrind); a hash of every parsed value (types, the reals'
// bits, the texts, the key order) is the same before and after. The first
// fast paths, without the readers inlined, took more instructions than the
// general token (1,052 M to 1,062 M): the string and number readers became
// calls. What stays: a copy of a shared key text takes its share count
// with a locked instruction, which waits for the stores to fresh heap
// blocks before it (about a sixth of the member loop's samples).
//
// Tried and dropped: the text cache's hash of one to eight code points
// without a loop (5381 * 33^n plus the first four and the last four
// weighed by a table picked by the length, the indices clamped into the
// text; the same hash values, the parsed values' hash the same). The
// loop's leftover steps, whose count changes from key to key, took about
// 15 % of the parse's mispredicted branches in callgrind's branch model
// (0.45 M of 3.0 M); without them the model's mispredicts did not fall
// (2.94-3.02 M to 3.06-3.15 M a parse), and the instructions rose 5 % (447
// M to 469 M in JSON::parse, even inlined; as an out-of-line String::hash,
// 473 M). Timed in turn on a loaded machine the parse showed no gain
// (median 73.8 before, 89.6 after, ms; RapidJSON 39-41 in the same runs).
//
// Also measured and dropped (the third try at a smaller table for a
// parsed object): the map Dictionary::from_pairs lays into its first block
// (up to 64 pairs) with a compact table, one summary word shared by its
// eight buckets and then their chain heads (72 bytes, not 128), told
// apart from an ordinary table by no test of its own: every look-up and
// insert reads a head at 8 + (i << stride) and a summary at (i << stride)
// & mask, both kept per map in its padding. 1,546 heap bytes a record
// before, 1,418 after; in two sets of runs in turn Parse 94.7 -> 107.5 and
// 119 -> 90.9 ms, ParseUtf8 95.5 -> 101.3 and 128 -> 113, Print 44.1 ->
// 42.7 and 52.6 -> 45.9 (RapidJSON 30-50 across the runs): the parse
// within the noise, while every ordinary map paid the stride and the mask
// (bench_core_maps, 1,000 keys, callgrind: finds and inserts 0.4-1.8 %
// more instructions, erasures 8 %).
//
// Freeing the parsed tree (a quarter of Parse: a case that timed only
// the free of one document, parsed with the timer paused, took 19-21 ms)
// waits on its first read of each map's entry block (half of the clear's
// samples on the load of the first entry's type). Tried and not kept:
// the clear of a map asking for every value's heap block (Variant's
// payload pointer) before destroying its entries, and a fixed array
// asking for its elements' the same way, also with eight lines of a
// nested Dictionary's body and block: free alone, medians of five
// interleaved rounds, 20.6 ms to 21.3 ms and 19.3 ms to 19.7 ms; two
// parses 0.7 % more instructions (1,435 M to 1,445 M). The stall only
// moved to the look-ahead loop: the values' blocks lie next to their
// record (the parse allocates them in order) and come with it; what
// stays is each record's own block, reached from the array's element
// loop one record after another.
//
// String::utf8 before the parse, in one pass: the bytes decoded into a
// block of a code point per byte (the same block for ASCII), shrunk to the
// text when it took fewer; only where the decoder stops short is the rest
// measured, for the same reports. Two decodes of the document 43.3 M to
// 32.8 M instructions (callgrind; JSON::parse the same 894.2 M before and
// after, ParseUtf8's whole 1,135.7 M to 1,125.2 M). bench_core_string, in
// turn, medians of five: the 10 MiB decode 2.73 to 2.09 ms, the 4 KiB
// mixed text (accents, CJK, emoji) 6.04 to 3.38 us. ParseUtf8, two sets of
// runs in turn on a loaded machine: 58.4 -> 58.5 and 106 -> 64.5 ms, Parse
// 57.7 -> 56.9 and 67.3 -> 74.7 (RapidJSON 29-37): the 0.6 ms saved is
// within the noise of a 58 ms case; ParseUtf8 is about Parse plus 1-2 ms.
//
// The first parse's surcharge, measured (the first parse timed in its
// steps; back-to-back runs, medians of five): String::utf8 9.7 ms against
// 3.5 (532 fresh pages: the text's 40 MiB come in 2 MiB pages, see
// ustring_utf8.cpp, plus their 4 KiB edges), JSON::parse 153 against 82
// (15,490 fresh pages: the tree's 64 MiB of blocks, about 1,546 heap bytes
// a record), its free 21 both times. About 3.7 us a fresh 4 KiB page in
// this virtual machine. RapidJSON run alone (its own fresh process): 2,124
// fresh pages (its DOM's chunks), first 34-60 ms against 28-55; the
// engine's surcharge is its tree's size, not a cost the peer avoids.
// Tried and dropped: the static pool advising each new stretch of the
// heap for 2 MiB pages as it grows (a comparison per allocation, madvise
// at each 16 MiB growth; what GLIBC_TUNABLES=glibc.malloc.hugetlb=1 does,
// which also aligns the growth and got 51 faults). 16,022 faults to
// 1,700-2,500 (the 2 MiB astride each former end of the heap stay small;
// MADV_COLLAPSE on them changed nothing). Runs back to back: first parse
// 126 -> 83 ms, 109 -> 68 (second 65 -> 62). But with 6 s between the
// runs, or behind the other cases, the first parse went 220 -> 231 and
// 114 -> 135 ms: huge pages are then fresh memory the host hands in
// again, slower than the 4 KiB pages a process finds freed just before.
// A fresh game process is the second case; what would pay is a smaller
// tree (fewer pages to touch), not the allocator.
//
// Later (figures as above, five rounds in turn with the program before on
// one core; the parse alone timed by a case kept out of the file that frees
// each tree with the timer paused): a member's key first compared with the
// key that followed the previous one in the last object of that depth (the
// text cache's slot keeps a link to it), without the scan, the hash and
// the slot look-up, and an array's text the same way after the previous
// element; a cached text of up to seven code points kept once more in its
// slot with its closing quote, so that a look-up compares eight lanes of
// the source with it and never reads the String's block (most keys and
// short values; the slot's and the String's loads were a fifth of the
// array loop's samples); the closing brace or bracket after a value taken
// at once. Two sets of runs on a loaded machine (ratio to RapidJSON's
// Parse, Print: its Print, of the same run, median of the five):
//   case          before          after           RapidJSON
//   Parse         60.0  (1.96)    60.8  (1.96)    28.3-33.2
//                 65.6  (2.02)    55.3  (1.66)    29.3-45.7
//   ParseUtf8     61.8  (2.15)    59.5  (1.95)
//                 66.6  (2.02)    61.0  (1.88)
//   parse alone   46.3  (1.43)    39.3  (1.31)
//                 41.6  (1.27)    38.0  (1.15)
//   Print         40.7  (1.33)    37.6  (1.27)    29.0-31.0
//                 43.6  (1.31)    39.5  (1.27)    29.2-37.7
// (Print's code is unchanged.) Two parses take 9.1 % fewer instructions in
// JSON::parse (894 M to 813 M, callgrind), and fewer mispredicted branches
// in its model (6.14 M to 4.86 M); the parsed values' hash is the same, and
// so is the heap a record holds (1,546 bytes). The array's link alone:
// 821 M to 813 M, no change to be told apart in time. A raw line feed in a
// text keeps the text off the links (the compare counts no lines).
//
// Tried and dropped (each timed in turn with the step before it): the
// digits read eight at a time (two loads narrowed to bytes with
// saturation, a digit mask, the count from its first gap and the value
// summed in pairs, quads and halves; the same mantissa and count, the
// values' hash the same): 894 M to 922 M
// instructions, the model's mispredicts 5.84 M to 5.39 M, Parse median
// 59.8 to 61.5 ms (best 54.4 to 58.9); the digit runs here are one to six
// long. The keys' share counts taken together at the object's end (the
// keys held as slot references until just before from_pairs, so that the
// locked increments come one after another): Parse 63.7 to 67.4 ms (best
// 58.1 both). The one space after a ':' or ',' skipped without a branch:
// 850 M to 857 M instructions, branches 128 M to 126 M, Parse 52.6 to
// 53.7 ms. What stays in the member loop: the locked increment of each
// key's copy, waiting for the stores before it, among them a real's
// division into the value stack.
//
// Freeing, second look (free alone timed by a small driver that parses ten
// times and times each free; the shortest of the ten, median over eight
// processes run in turn with the program before on one core): 13.8 ms to
// 12.6 ms. What changed: a map's clear asks for 32 lines from its block
// instead of 16, so that the next record's texts and containers, which the
// parse allocated right after this one, are on their way while this map's
// entries go; a map with neither table nor block is not cleared at all (a
// parsed body's map was cleared three times: by its free, by the body's
// destructor and by the map's own); a Dictionary or Array body whose count
// reads 1 is freed without the locked decrement. Parse, medians of five
// rounds in turn: 55.0 (1.88) before, 55.2 (1.51) after, RapidJSON
// 30.6 and 34.3 in the same runs: the gain is within this machine's noise.
// Two frees take 203.4 M instructions (198.6 M before: the extra lines
// cost more than the two empty clears save, 8 M).
//
// Tried and dropped: the array's element loop asking for a record's body
// and block (twelve lines) four records ahead, 13.5 to 17.0 ms; the three
// steps of the print walk (body six ahead, entries four, values' blocks
// two), 24 ms; a clear asking only for the lines its used entries reach
// (175.6 M instructions, yet 14.2 to 20.2 ms); 64 lines, no better than
// 16. Freeing a text's block without the locked decrement when its count
// reads 1 gained nothing: a record's keys are shared texts and its values
// its own, so that branch goes one way and then the other.
//
// A parsed object's Dictionary made in the Variant that holds it
// (Variant::dictionary_from_pairs: from_pairs' handle built in the payload,
// not copied in with a locked increment and then let go with a locked
// decrement), and a parsed array made at its size (Array::sized: the body
// with its elements after it, without the empty body that resize used to
// replace, one allocation and one free fewer a record); then, in from_pairs'
// map build (set_reversing), the fresh block's next slot and the table's
// fit (what _wanted_power answers for a count the table still holds) taken
// inline instead of two calls a pair. Two parses in JSON::parse 813.3 M
// instructions, 777.9 M after the first step, 757.8 M after the second
// (-6.8 %, callgrind); the parsed values' hash the same (4b17a309a18fd4bd
// on this build), the heap a record holds the same (1,546 bytes). Timed in
// turn with the program before, medians of five (ratio as above):
//   case          before          after           RapidJSON
//   Parse         80.5  (1.83)    53.1  (1.62)    29.2-44.5
//                 52.6  (1.69)    64.7  (1.70)    28.6-43.8
//                 56.5  (1.96)    55.7  (1.43)    28.9-49.3
//   ParseUtf8     64.3  (2.00)    75.5  (2.52)
//                 56.9  (1.80)    58.6  (1.81)
//                 65.7  (2.01)    59.3  (1.69)
//   Print         54.7  (1.45)    43.3  (1.31)    29.3-40.1
//                 36.8  (1.15)    39.0  (1.27)    29.2-37.9
//                 37.8  (1.22)    44.2  (1.29)    30.3-40.5
// (the first set with the first step only; Print's code is unchanged).
// On this loaded machine the 5-7 % fewer instructions are within the
// noise of the timed runs; the ratios lean to the new code.
//
// Where a parsed record's 1,546 heap bytes went (malloc's chunks, counted
// by a driver kept out of the file that notes every malloc of a parse with
// its caller): the record's Dictionary 768 (body 56 and 8 of rounding to
// 16, the entry block's header 32, its table of 8 buckets 128, 8 entries
// of 64: hash and link 16, key and value 48), the "pos" Dictionary 448
// (64, 32, 128 and 3 entries 192), the "name" String 160, the "tags" Array
// 128 (body 24 and 3 elements 72), and the record's element of the
// "items" Array 41.6 (24 and the power-of-two block's slack); every
// allocation also pays the static pool's 16 bytes and malloc's 8 before
// the rounding to 16. Four allocations and four frees a record. The
// entries' Variants are fixed by their layout, the table by the key order
// (its size decides it); what shrank is what fell just past a 16-byte
// step: from_pairs lays the entry block right after the 56-byte body (the
// block's own 8-byte alignment, not the pool's 16), so 728 and 408 bytes
// are asked for, not 736 and 416, and Array's body packs its count (16 at
// most) and flag beside the share count, 16 bytes instead of 24. 1,546 to
// 1,498 heap bytes a record (chunks 768 -> 752, 448 -> 432, 128 -> 112),
// the first parse's fresh pages 16,033 to 15,441; the parsed values' hash
// the same (4b17a309a18fd4bd); two parses 757.8 M to 758.1 M instructions
// in JSON::parse (callgrind), the frees the same. Five rounds in turn with
// the program before, three repetitions each, medians (ratio to RapidJSON
// as above):
//   case          before          after           RapidJSON
//   Parse         43.3  (1.53)    43.6  (1.57)    27.6-30.9
//   Print         33.7  (1.17)    32.2  (1.11)    28.5-29.9
//   FirstParse    103.3           99.8            (first_ms; second 45.2, 46.5)
// bench_core_maps and bench_core_variant, in turn: every engine case
// within the noise (geometric means of the medians 0.94 and 0.96 of
// before). The 48 bytes are 3 % of the tree; the table (256 bytes a record)
// and the entries' hash and link (176) are what a further step would take.
//
// Tried and dropped: the copies of a cached text (keys, short values;
// about 14 a record) without the locked increment each. The text cache's
// slot held its text as a STRING Variant and raised the block's count
// ahead by 65,536 with one locked add (String::add_spares, a new
// function), each copy then the slot's value copied bytewise
// (Variant::construct_plain_copy) with a spare taken off the slot's tally,
// and the spares left given back with one locked subtraction when the slot
// took another text and when the cache went, before the parse returned.
// The parsed values' hash the same, and so the hash of every parsed
// text's count once the parse returned, also for a cut document, one with
// an error and one with line feeds. Two parses 757.8 M to 765.8 M
// instructions in JSON::parse (a first form, each copy an empty String
// made in the stack's slot through Variant(const String &) and then given
// the block, 793.4 M). Two sets of five rounds in turn with the program
// before (ratio as above):
//   case          before          after           RapidJSON
//   Parse         48.3  (1.60)    50.2  (1.59)    28.0-34.4
//                 47.4  (1.63)    49.7  (1.61)    28.4-33.8
//   ParseUtf8     55.6  (1.65)    50.2  (1.69)
//                 45.7  (1.59)    51.3  (1.69)
//   Print         35.6  (1.16)    35.9  (1.21)    28.5-35.3
//                 36.2  (1.19)    34.9  (1.17)
// No gain to be told apart: the locked increment's wait is not what holds
// the member loop back on this machine, and the tally costs more
// instructions than the increment saved. A third set, the machine quieter,
// Parse only: 43.0-43.6 ms before, 44.3-48.4 after (RapidJSON 27.5-30.8).
//
// Also measured and not kept: _take_key inlined into its callers (it was
// a call from the member and element loops, about 1.1 M of them in two
// parses): 757.8 M to 750.9 M instructions in JSON::parse, the hash the
// same. Three sets of five rounds in turn: Parse 49.8 (1.64) to 51.0
// (1.58), 56.5 (1.48) to 56.6 (1.41), 49.7 (1.60) to 47.6 (1.61); ParseUtf8
// 51.7 to 52.9, 55.8 to 60.2, 57.9 to 51.9 (RapidJSON 27.8-65.3 across the
// runs): within this machine's noise.
//
// Tried and dropped: an escaped text decoded straight into its String's
// block instead of the scratch block and a copy. Two parses (callgrind,
// JSON::parse) call _json_read_escaped 100,572 times, for 75.6 M
// instructions with what it calls; the copy out of the scratch block is
// not where they go (both of its copies together take 3.2 M in memcpy, 32
// a text): 29.8 M are the String's block (_grow_out_of_place, the pool and
// malloc), which any way of building the text pays, and the rest the
// decode itself. Three ways, each against 758.1 M before: the rest of the
// text measured first (one escape one code point) and decoded into a block
// of exactly that size, so that the heap stays the same: 773.6 M (the
// measure reads the escaped part again, 155 instructions a text); the
// String's block taken at the rounded size of the plain part and four
// more, filled up to its room and grown as the appends grow (the count
// brought down by resize at the end): 769.5 M (resize 62 a text, the
// grow helper's call 44); the same with the first block taken inline and
// the end's count set in place when the block is at the rounded size of
// the text: 759.6 M. The parsed values' hash and the error texts and
// lines of 42,589 documents (the bench's, and escapes, broken escapes,
// NULs and line feeds at every place of short texts) were the same before
// and after the first way. None takes fewer instructions; not timed.
//
// A parsed object's map made smaller (core/hash_map.h): each entry's key
// keeps its hash in the four bytes of the key Variant between its tag and
// its payload (Variant::held_word, which no copy or move carries;
// Dictionary's hasher offers it to HashMap with held_hash and hold_hash),
// so that an entry is its link and its two Variants, 56 bytes and not 64;
// and an entry block's header is two words, not four (its counts 16 bits,
// no block holding more than 65,535 entries, and the allocation that holds
// it known by how far before the block it starts). Malloc's chunks: the
// record's Dictionary 752 -> 672 bytes, the "pos" Dictionary 432 -> 400;
// 1,498 to 1,386 heap bytes a record, the first parse's fresh pages 15,441
// to 14,066. The parsed values' hash the same (4b17a309a18fd4bd); two
// parses 758.2 M to 761.3 M instructions in JSON::parse, their frees
// 251.9 M to 243.7 M (callgrind). The smaller tree brought the free of
// ParseUtf8's text and tree to 128 MiB and 12 KiB of free heap top, past
// the static pool's trim threshold (128 MiB): glibc gave it back and the
// second parse touched 14,059 fresh pages instead of 296 (second_ms 53 to
// 115 ms); the threshold is now 256 MiB (memory_pool_static_malloc.cpp),
// and the second parse touches one. Timed in turn with the program
// before, three repetitions each, medians (ratio to RapidJSON as above):
//   case          before          after           RapidJSON
//   Parse         75.4  (1.60)    82.7  (2.36)    31.5-51.3
//                 82.5  (1.84)    60.5  (1.66)    33.1-49.7 (seven rounds)
//   Print         41.3  (1.19)    42.3  (1.36)    30.7-38.1
//                 35.2  (1.12)    35.2  (1.12)    28.9-40.8
//   FirstParse    114.2           157.2           (first_ms; second_ms 64.8, 92.9)
//                 144.2           142.8           (alone, seven runs; 79.5, 82.4)
// The machine was loaded throughout: the sets disagree by more than the
// change. bench_core_maps (HashMap cases) and bench_core_variant, five
// rounds in turn: geometric mean of the medians 0.97 of before; the
// HashMap<int, int> inserts take the same instructions an insert
// (callgrind).
//
// A parsed text's String made in one fresh block, and the escapes decoded
// a backslash and its code point at a time. grow_unset on an empty String
// (Vector::_grow_fresh) asks for the block the general growth gives (the
// rounded size, share count 1, the count and the room recorded) inline,
// without _grow_out_of_place's and _grow_into's steps for a block to copy
// or move: 75 instructions a text to 32, beside the pool's 221. The
// decoder reads the code point after a backslash with it, a short escape
// through a table of 128 (no jump table) and a hex escape's four digits
// through another, each digit read only after one. Two parses (callgrind,
// JSON::parse) 758.1 M instructions before, 754.6 M after the first step,
// 748.9 M after the second (-1.2 %; _json_read_escaped with what it calls
// 75.6 M to 64.2 M). The parsed values' hash (types, the reals' bits, the
// texts with their blocks' room, the key order), with the error texts and
// lines, the same before and after over 2,427,265 documents: the bench's,
// and short texts with each escape, broken escape, NUL, line feed, control
// code and code point past ASCII at every place, alone and in pairs, as a
// value and as a key, closed, cut after the quote and cut inside. Print
// 236.9 M to 234.6 M instructions (its code is the same; the sink's grow
// is now a call, no longer inlined at every write). Three sets of five
// rounds in turn with the program before (ratio to RapidJSON as above):
//   case          before          after           RapidJSON
//   Parse         89.8  (1.81)    53.7  (1.46)    30.9-50.1
//                 50.0  (1.54)    48.6  (1.52)    28.9-48.0
//                 51.3  (1.58)    46.9  (1.53)    28.3-43.4
//   ParseUtf8     81.9  (1.69)    64.4  (1.71)
//                 48.3  (1.51)    53.2  (1.66)
//                 54.0  (1.75)    51.8  (1.67)
//   Print         39.9  (1.18)    43.7  (1.18)    29.2-42.6
//                 37.2  (1.18)    40.4  (1.23)
//                 37.2  (1.20)    38.5  (1.23)
// and Print alone, five rounds: 36.2 (1.19) before, 38.8 (1.16) after
// (best 35.2 and 34.7; RapidJSON 29.8-38.3). Parse's ratio leans to the
// new code; ParseUtf8 and Print are within this machine's noise.
//
// A cached text's copy (each key, and the short values the cache holds)
// made in its stack slot by Variant::construct_held_string: the cache keeps
// the text's count throughout the parse, so the copy is the block's
// pointer and one plain locked increment, inline, without the out-of-line
// Variant(const String &), Vector's copy checks (the same block, an old one
// to release, an empty one) and the compare-and-swap loop that refuses a
// dying block. Two parses 752.0 M to 735.2 M instructions in JSON::parse
// (-2.2 %, callgrind); the parsed values' hash (types, the reals' bits, the
// texts, the key order, with the error texts and lines of the document and
// of short ones cut at every place) the same, and so is the heap a record
// holds. Five rounds in turn with the program before, three repetitions
// each, medians (ratio to RapidJSON as above):
//   case          before          after           RapidJSON
//   Parse         52.4  (1.76)    47.0  (1.57)    28.6-50.8
//   ParseUtf8     68.2  (2.11)    71.5  (2.02)
//   Print         40.7  (1.20)    36.8  (1.09)    29.1-38.3
// (Print's code is unchanged.) The machine was loaded: single runs of the
// same program ranged 43-92 ms for Parse; the ratios lean to the new code.
//
// A member's key taken straight from the text cache's slot: when the key
// looked for (the one that followed the previous key the last time) is
// there, _take_key (now inlined) only compares it and moves past it, and
// the key's hash and its String go from the slot onto the stacks, without
// the token's fields written and read back; the usual ", " before a key's
// quote, ", " between an array's elements and ": " after a key taken at
// once (not where the text ends right after them: the reader stops on the
// space there as before, and a value is still expected); the value stacks'
// cut leaves the slots already moved out (NIL) as they are. Two parses
// (callgrind, JSON::parse) 735.2 M instructions before, 707.4 M after the
// key, 684.9 M after ", \"", 665.1 M after ", " and ": ", 662.1 M after the
// cut (-9.9 %). The parsed values' hash (types, the reals' bits, the texts
// with their blocks' room and share count, the key order, the error code,
// text and line) the same before and after over the bench's document, it
// cut at 541 lengths, and 417,998 short documents (each escape, broken
// escape, control code, quote, space and line feed at every place, as keys,
// values and array texts, cut at every length). Two sets of seven rounds in
// turn with the program before, three repetitions each, medians (ratio to
// RapidJSON of the same run, median of the seven; the first set without
// the cut's step):
//   case          before          after           RapidJSON
//   Parse         45.9  (1.56)    42.9  (1.47)    28.0-30.5
//                 42.6  (1.48)    40.3  (1.35)    27.3-38.5
//   ParseUtf8     47.7  (1.65)    44.4  (1.51)
//                 44.3  (1.53)    42.6  (1.41)
//   Print         32.0  (1.10)    33.7  (1.15)    28.3-34.1
//                 30.4  (1.06)    30.7  (1.07)    28.2-29.6
// Then an array's object or array element read from its bracket at once
// (without the general token: 662.1 M to 658.7 M, -10.4 % in all; the hash
// the same, also over 565,274 short documents with the same code points at
// every place of arrays of numbers, arrays and objects). A third set of
// seven rounds, all the steps against the program before:
//   Parse         41.6  (1.44)    41.1  (1.46)    27.1-48.0
//   ParseUtf8     44.4  (1.60)    42.0  (1.47)
//   Print         29.5  (1.02)    30.5  (1.01)    28.3-36.9
// (Print's machine code is the same instruction for instruction.) Where
// the rest goes: from_pairs 206 M (set_reversing 145 M), the pool and
// malloc 89 M (about 221 instructions an allocation, four a record), the
// escaped texts 64 M, the numbers about 72 M (some 120 instructions a
// number, 8 a digit, and a division for a real with decimals). Texts of
// one parse carved from one run of memory are not possible as things
// stand: each String's block is freed alone, the static pool giving its
// own base back to malloc's free. Tried and dropped: the digits read two at
// a time (the second read only after the first is a digit, the mantissa
// the same modulo 2^64): 665.1 M to 664.8 M, not timed.
//
// A parsed object's map built by set_reversing on a fresh map whose first
// table holds every pair (up to 64 of them: no resize on the way) without
// the general loop's steps: each chain linked in its final order as the
// pairs come (a pair whose count of reversals still to come is even goes
// to the head of its chain, an odd one to the tail, through a head and a
// tail kept for each of the 8 buckets), no chain walked unless the
// bucket's summary already has the key's bit, each entry made with its key
// and value moved in at once (no NIL value made and then assigned over),
// no table fit tested a pair, and the table and its summaries written once
// at the end instead of cleared first; set_reversing is inline, so that
// from_pairs goes to it without the general way's frame. The same entry
// slots, chains, summaries and blocks: a hash of every parsed value (types,
// the reals' bits, the texts, the key order and each key's place in its
// block) and of 20,000 maps made by from_pairs and write_pairs (repeated
// keys, INT, REAL and STRING keys, 1 to 80 pairs) and then read, added to,
// erased from and copied, the same before and after. Two parses 735.2 M to
// 665.1 M instructions in JSON::parse (-9.5 %, callgrind); the map build
// (set_reversing, _add_block and from_pairs) 158 M to 75 M; a first form
// with a pass over the keys for repeats before any move, then the chains
// pushed from their heads only in two strided loops, took 689 M. Three
// sets of seven rounds in turn with the program before, on one core (ratio
// to RapidJSON as above; the third set on a quieter machine):
//   case          before          after           RapidJSON
//   Parse         44.6  (1.49)    44.9  (1.55)    28.2-46.3
//                 45.2  (1.56)    44.3  (1.54)    27.8-44.0
//                 41.1  (1.46)    41.4  (1.44)    27.7-29.8
//   ParseUtf8     52.6  (1.58)    48.2  (1.67)
//                 45.9  (1.56)    48.4  (1.62)
//                 43.3  (1.56)    42.9  (1.51)
//   Print         33.8  (1.15)    34.0  (1.13)    28.7-40.4
//                 32.4  (1.11)    32.5  (1.09)    28.6-38.3
//                 30.1  (1.05)    29.5  (1.02)    28.3-29.9
// The instructions saved hardly show in time on this machine: the
// parse waits on memory (fresh heap blocks, the locked increments of the
// keys' copies), not on the map build's work. bench_core_maps (HashMap and
// Dictionary cases, five rounds in turn): every case within the noise,
// geometric mean of the medians 0.90 of before (their code is unchanged).
//
// The member loop's key taken from its slot looks at the usual ": " after
// it before its two pushes (whose stores have the reader's position, its
// text and its length read back from the spilled reader), and goes on to
// the value at once; a simple number's digits walked by a pointer, not by
// an index widened at each digit (7 instructions a digit, not 8). Two
// parses (callgrind, JSON::parse) 658.7 M instructions before, 653.9 M
// after the key, 647.2 M after the digits (-1.7 %; the member loop 204.7 M
// to 192.3 M). The parsed values' hash (types, the reals' bits, the texts
// with their blocks' room and share count, the key order, the error code,
// text and line) the same before and after over the bench's record run of
// 300 KB cut at every length up to 3,000 and every 997 after, and 1,375,914
// short documents (each escape, broken escape, control code, separator,
// bracket, sign, point, exponent and digit at every place of texts,
// numbers, arrays and objects, alone and with a second one, cut at every
// length). Four sets of seven rounds in turn with the program before
// (ratio to RapidJSON of the same run, median of the seven; the second and
// the fourth Parse and ParseUtf8 only), the machine loaded (load 5-13):
//   case          before          after           RapidJSON
//   Parse         59.6  (1.56)    70.8  (1.51)    30.1-50.7
//                 52.5  (1.63)    50.3  (1.60)    27.8-47.8
//                 44.2  (1.46)    39.0  (1.36)    27.7-42.0
//                 40.2  (1.42)    39.1  (1.38)    27.4-35.0
//   ParseUtf8     74.5  (1.58)    79.3  (1.61)
//                 44.2  (1.50)    48.7  (1.68)
//                 47.2  (1.52)    42.0  (1.48)
//                 42.0  (1.48)    42.0  (1.47)
//   Print         48.1  (1.22)    46.7  (1.21)    29.7-40.7
//                 32.0  (1.12)    32.4  (1.11)    28.6-37.6
// (Print's code is unchanged.) Single runs of one program ranged 38-86 ms
// for Parse; the two quietest sets, the last two, lean to the new code.
// Tried and dropped: a held copy's count raised by a plain increment, not
// the locked one (each text the cache holds is this reading's own and
// reaches no other thread before the parse returns): the copy first as a
// STRING of the empty text copied bytewise and given the block, 668.7 M
// instructions, then built as an empty held text, 661.4 M; two sets of
// seven rounds, Parse 42.5 (1.43) to 42.1 (1.46) and 41.4 (1.42) to 41.9
// (1.44), ParseUtf8 44.4 (1.50) to 45.2 (1.54) and 43.4 (1.48) to 43.3
// (1.52), RapidJSON 27.7-31.6: no gain, as with the spares' tally above.
// The real's division does show (perf: 12 % of the member loop's samples
// fall on the store after the divsd, about 2.6 % of Parse); a record
// divides five times, two of them (x.5, y.25) with an exact quotient that
// a test by the inverse of 5^k modulo 2^64 could give without the
// division (not tried). Also dropped, by their instructions: the ", " between an array's texts taken
// at once back to the text's code (the array loop 44.9 M to 45.2 M); the
// ", " after a value looked at before its push, by a flag out of
// _read_value (653.9 M to 668.6 M) or by a number read in the member loop
// itself (661.7 M), and after an array's text (655.1 M): each moves the
// loop's registers more than it saves; __restrict on the loops' reader
// (the same code).
//
// Tried and dropped: a real's quotient by 10^k (k, 1 to 22, the decimals
// less the exponent) taken without the division when 5^k divides the
// digits. The digits times the inverse of 5^k modulo 2^64 are then the
// quotient q (exactly when the product is at most (2^64 - 1) / 5^k), and
// double(q) * 2^-k is exact: the bits the division gives, its operands
// being exact and its quotient a double; the division otherwise. Two of a
// record's five reals (x.5, y.25) take it. The parsed values' hash (types,
// the reals' bits, the texts, the key order, the error code, text and
// line) the same over the bench's document and 600,000 short ones (digits
// divisible by 5^0 to 5^22, near 2^53, a point anywhere, exponents -30 to
// 29, closed and cut). Two parses 577.1 M to 580.4 M instructions in
// JSON::parse (callgrind): the test, q's conversion and the multiply take
// more than the one divsd. perf on an array of a million such reals: the
// samples on the store after the divsd, 18 % of the array loop's, fell to
// 8 %, and the new path took 8 %: on this machine (AMD EPYC) the imul,
// cvtsi2sd and mulsd take about the division's latency, and the
// out-of-order window hides either; that array 29.7 to 30.3 ms (medians of
// nine rounds in turn). Four sets of rounds in turn with the program
// before, medians (ratio to RapidJSON's Parse of the same run):
//   case          before          after           RapidJSON
//   Parse         43.1  (1.33)    44.2  (1.47)    28.1-37.0
//                 44.7  (1.54)    43.5  (1.47)    27.8-32.7
//                 44.0  (1.46)    42.6  (1.35)    28.9-36.9
//                 43.4  (1.35)    44.2  (1.44)    28.8-63.4 (nine rounds)
//   ParseUtf8     44.7  (1.42)    45.4  (1.47)
//                 43.7  (1.53)    46.5  (1.55)
//   Print         33.8            34.0            (second set)
// No gain to be told apart from the noise, and more instructions.
//
// Freeing, third look (the free alone timed by a case kept out of the
// file, the parse done with the timer paused): a STRING Variant's
// destructor lets the text's block go inline, without the call to
// _release and its jump table (half the values a parsed map holds are
// texts, keys and strings), and Memory::free_static gives a block of the
// malloc pool back to free at once when that pool is the one installed
// (its free now final), without the virtual call and the pool's own
// checks. Five rounds in turn with the program before, medians: the free
// 11.3 to 10.0 ms. Parse, ParseUtf8 and Print in the same way (ratio to
// RapidJSON's Parse, Print: its Print, of the same run, median of five):
//   case          before          after           RapidJSON
//   Parse         44.6  (1.43)    38.6  (1.37)    27.2-34.4
//   ParseUtf8     48.1  (1.49)    40.7  (1.44)
//   Print         31.0  (1.05)    31.3  (1.07)    28.6-32.2
// and a second set (Parse and ParseUtf8, another build on the machine):
//   Parse         48.0  (1.53)    46.4  (1.44)    28.6-43.3
//   ParseUtf8     55.3            43.5
// (Print's code is unchanged.) Where the free's time still goes: the
// clear's look-ahead over 32 lines waits on the line fill buffers (half
// its samples), and malloc's free coalesces every chunk with the one
// freed before it (_int_free and unlink_chunk, about a third).
// bench_core_maps and bench_core_variant, in turn with the program before:
// geometric means of the engine cases' medians 1.05 and 0.99 of before
// over three rounds; five rounds of the cases that had looked slower:
// Map inserts 0.76-0.82, Variant lifetimes 0.81-0.91 (the shared array's
// 1.05), HashMap<String> finds of 1,000 keys 1.15, whose loop is the same
// code instruction for instruction at another address (no free in it).
//
// Tried and dropped: malloc's fast bins raised to their glibc limit
// (mallopt(M_MXFAST, 160) beside the heap policy's trim threshold), so
// that the tree's small blocks (the 160-byte texts among them) are not
// merged with their neighbours when freed. Five rounds in turn with the
// program before, medians (ms; RapidJSON's Parse of the same runs 28.6-49.7):
//   case          before          after
//   Parse         46.7  (1.35)    48.7  (1.70)
//   ParseUtf8     48.9            57.5
//   Print         38.0            38.3
//   first_ms      121             101
//   second_ms     46.7            67.0
// fresh pages the same (14,067 first, 1 second); three more sets of three
// repetitions each: Parse 43.7, 51.2, 41.5 before and 40.7, 52.5, 42.6
// after, ParseUtf8 42.1, 55.2, 47.9 and 43.1, 48.1, 50.9. No gain to be
// told apart from the noise of the loaded machine. glibc consolidates the
// fast bins whenever a freed chunk comes to 64 KiB or more after its own
// merging, and the free of a parsed tree gives back such blocks (its
// tables) among the small ones, so the merging is likely only put off (not
// checked: this machine gives perf no counters).
//
// The first parse's fresh pages in huge pages: the static pool advises
// each growth of the heap MADV_HUGEPAGE before its blocks are written
// (core/os/memory_pool_static_malloc.cpp), sets the top pad after each
// growth so that the break lands on a 2 MiB boundary, and collapses the 2
// MiB page the top's new header was written to. FirstParse alone, twelve
// runs each in turn with the program before (ms, medians; peak resident
// size from the process's maximum RSS; RapidJSON_FirstParse alone, six
// runs, 35.4 and 30.2 ms, 2,124 fresh pages):
//   case          before          after
//   first_ms      93.8            54.0    (86.5-126 and 47.2-123)
//   second_ms     44.0            41.4
//   first_faults  14,065          445-956
//   peak RSS      131.9 MB        135.7 MB
// Three runs of the twelve after took 82-123 ms: on this virtual machine
// a huge page fresh to the guest is often fresh to its host too (free
// 2 MiB blocks are handed back to the host), and such a first parse
// spends 0.08-0.09 s in the kernel instead of 0.02. With the advice alone
// 1,950-2,260 fresh pages were left (a 2 MiB page astride each break, and
// the one of each top header), with the pad 1,320-1,820; what is left is
// the 2 MiB page the decoded text begins in. Parse, ParseUtf8 and
// Print, five rounds in turn, three repetitions each (ratio to RapidJSON
// of the same run, median of five):
//   case          before          after           RapidJSON
//   Parse         39.6  (1.31)    37.6  (1.29)    27.7-34.2
//   ParseUtf8     42.6  (1.37)    39.6  (1.41)
//   Print         35.4  (1.20)    33.1  (1.08)    28.9-36.2
// Each allocation and reallocation of the pool pays six instructions for
// the compare (a block ending within 64 GiB past the advised break).
// bench_core_maps, bench_core_variant and bench_core_string, five rounds
// in turn: geometric means of the engine cases' medians 0.88, 1.06 and
// 1.02 of before (the peers' 0.92, 1.01, 1.01: the machine's noise); six
// more rounds of the Variant cases, three repetitions each: 0.93
// (Lifetime/STRING 1.03, cases without a block 0.79-1.29). Also
// measured: MADV_POPULATE_WRITE of each growth instead (one call, small
// pages): first_ms 104-172 against 87-182 before in the same rounds (the
// advice 49-223, the machine loaded), and the whole top pad made
// resident; dropped.
//
// A smaller parsed tree, counted first (a driver kept out of the file that
// notes every malloc of one record's parse): the record's Dictionary 672
// bytes of malloc's chunks (body 56, the entry block's header 16, its table
// of 8 buckets 128, 8 entries of 56, the pool's 16 and malloc's 8), the
// "pos" Dictionary 400 (56, 16, 128, 3 entries 168: 368, and 24 more round
// to 400), the "name" String 160 (a block of 128 bytes for its 26 code
// points with the terminator, 116 with the 12-byte header), the "tags"
// Array 112, and the record's element of "items" 41.8 (24, and the slack of
// the power-of-two block of a Vector<Variant>, whose room its count decides,
// so it stays: malloc's pages past the elements are never touched). The
// table's size decides the key order, and the entries are their link and
// two Variants; what fell just past a 16-byte step: a parsed text's block
// is now the smallest of 16k + 8 bytes that holds it
// (Vector::grow_unset_fitted: with the pool's 16 and malloc's 8 it fills
// its chunk; its room recorded, so appends after it fill that room first),
// 120 bytes for the name, a chunk of 144; and only a shared Dictionary body
// has the word for its dense storage (_DictionarySharedBody), so that an
// unshared body, every parsed one, is 48 bytes: the "pos" Dictionary's
// chunk 384 (the record's, 664 bytes asked for, stays 672). 1,385.8 to
// 1,353.7 heap bytes a record, the first parse's fresh pages 14,065 to
// 13,671. The parsed values' hash (types, the reals' bits, the texts, the
// key order, the error code, text and line) the same over the bench's
// document, its first 3,000 bytes cut at every length and objects of 1 to
// 80 pairs with repeated keys. Two parses 580.1 M to 579.6 M instructions
// in JSON::parse (callgrind; a first form of grow_unset_fitted that fell
// back to _grow_fresh inline was not inlined itself and took 599.1 M).
// Four sets of seven rounds in turn with the program before, three
// repetitions each, medians (ratio to RapidJSON's Parse, Print: its Print,
// of the same run, median of the seven; the third set beside a build on
// other cores, the fourth Parse and ParseUtf8 only):
//   case          before          after           RapidJSON
//   Parse         44.9  (1.50)    45.0  (1.42)    28.5-49.8
//                 55.0  (1.72)    39.8  (1.33)    28.1-44.7
//                 44.8  (1.39)    48.1  (1.66)    28.7-41.9
//                 43.0  (1.45)    48.8  (1.39)    28.8-50.5
//   ParseUtf8     48.1  (1.58)    52.4  (1.61)
//                 48.2  (1.62)    41.7  (1.38)
//                 59.5  (1.76)    44.7  (1.46)
//                 46.6  (1.55)    45.1  (1.47)
//   Print         37.3  (1.20)    34.0  (1.06)    28.6-42.8
//                 34.2  (1.17)    34.0  (1.14)    28.5-30.9
//   FirstParse    135.9           130.2           (first_ms, five runs alone; second_ms 70.9, 76.0)
// (Print's code is unchanged.) Single runs of one program ranged 38-80 ms
// for Parse: the sets disagree by more than the change; three of the four
// ratios lean to the new code, whose instructions are the same.
// bench_core_maps (HashMap and Dictionary cases) and bench_core_variant,
// five rounds in turn: geometric means of the engine cases' medians 0.84
// and 0.89 of before (the HashMap code is the same). What a further step
// would take is the table (256 bytes a record) and the pool's and
// malloc's 24 bytes on each of four blocks.

//
// PrintUtf8 and the two page states. String::utf8 encodes in one pass into
// a block of a byte per code point, grown only when longer sequences use up
// its slack, ASCII sixteen code points at a time (it measured first: the
// printed text's 40 MiB read twice; the conversion alone 9.5 ms to 3 ms);
// the value stacks' cut gathers its slots' types without a branch a slot
// before it walks them (Parse 35.8 to 33.7 ms in a set of three rounds); a
// number's sign and true or false taken without a branch; an escaped
// text's plain start copied once, from the source. The parsed values and
// the printed text the same (the JSON tests, the round trip). Five rounds
// in turn with the program before, three repetitions each, each run pinned
// (taskset) to the core idlest at its start, CPU time, medians (ratio to
// RapidJSON's Parse, PrintUtf8 and Print: its Print, median of the rounds'
// ratios):
//   case        thp   before          after           RapidJSON
//   ParseUtf8   on    36.6  (1.30)    36.6  (1.29)    27.5-28.7
//               off   38.4  (1.36)    37.8  (1.34)    27.6-28.8
//   Parse       on    35.0  (1.25)    34.9  (1.23)
//               off   35.9  (1.28)    35.2  (1.24)
//   Print       on    27.2  (0.96)    28.6  (1.00)    28.3-28.9
//               off   27.4  (0.96)    29.1  (1.02)
//   PrintUtf8   on    37.3  (1.31)    31.8  (1.11)
//               off   38.2  (1.34)    32.3  (1.13)
// (Print's code is unchanged; it was slower in every round of this set and
// in two earlier ones, by 0.5-1.7 ms, not looked into.) Where ParseUtf8
// goes (cases kept out of the file, the rest timed paused): the parse
// alone 25-26.6 ms, the free of the tree 9.0-9.2, the decode of the text
// 2.0-2.1 (the same in both states); RapidJSON's free 0.04. With huge
// pages off the tree's 64 MiB and the text's 40 MiB are in 4 KiB pages.
// Tried and dropped: the digits read eight at a time again (a digit mask
// and the value summed in pairs, quads and halves, the runs' lengths no
// longer mispredicted): Parse 34.7 to 37.1 ms; the source asked for 512 or
// 1,024 code points ahead at each key (the 4 KiB pages' first lines): no
// change to be told apart in either state; the value stack's push always
// inlined: 33.8 to 36.3.
//
// Free: the free of one parsed tree alone, the parse done with the timer
// paused (RapidJSON's: its Document's destructor). glibc's fast bins cut
// down to blocks of 56 bytes (core/os/memory_pool_static_malloc.cpp): the
// record's 112-byte chunk no longer waits in a fast bin between its
// neighbours, and the frees after it no longer sweep the fast bins. Two
// rounds in turn with the program before, three repetitions each, pinned
// to one idle core, medians (ratio to RapidJSON's Parse or Print):
//   case        thp   before          after           RapidJSON
//   ParseUtf8   on    36.3  (1.32)    33.6  (1.23)    27.4-27.9
//                     36.6  (1.31)    33.6  (1.21)
//               off   36.7  (1.31)    34.5  (1.23)    27.4-28.0
//                     37.4  (1.36)    34.8  (1.27)
//   Free        on    9.71 / 9.50     7.09 / 6.91     0.01-0.03
//               off   9.29 / 8.89     7.05 / 7.09
//   Print       on    27.2  (0.96)    25.5  (0.90)    28.2-28.4
//   PrintUtf8   on    29.8  (1.05)    28.2  (0.99)
// Tried and dropped after it: the shares of shared texts (the records'
// keys) given back per block in one step at the end of the outermost free
// of a body, instead of a locked decrement a copy (half of the map
// clear's samples sat on that decrement): counted in sixteen per-thread
// slots picked by the block's address. Free 6.96-7.17 to 7.76-7.78 ms: the
// stall only moved to the clear's prefetches (the tree's lines, read one
// record after another), and slots shared by two of the eleven key texts
// gave their counts back at every record.
//
// The print walk (each step timed in turn with the program before, three
// repetitions each, pinned to one core, medians). A real's whole part
// below 10,000 printed from one 128-bit value shifted past its leading
// zeros: laid out on the stack and read back from an offset of one to
// three lanes, the load spanned two stores, which the processor does not
// forward (a quarter of _json_put_real's samples sat on the store after
// it); Print 29.4 and 29.4 ms before, 28.3 and 29.5 after, within the
// noise, the samples gone from there. Then a dictionary value's body asked
// for with the five lines after it (Dictionary::prefetch_body_and_map),
// where from_pairs lays its map: a record's "pos" Dictionary had its table
// and entries read only once its print began (_next_entry's samples on the
// load of a bucket's head and of an entry's key), one miss after another.
// Print 28.8 and 27.3 ms before, 25.5 and 25.0 after. Both steps against
// the program before, three rounds in turn in each page state (ratio to
// RapidJSON's Parse, Print: its Print, of the same run, median of three):
//   case        thp   before          after           RapidJSON
//   ParseUtf8   on    35.4  (1.26)    35.5  (1.28)    27.6-28.7
//               off   37.8  (1.32)    36.4  (1.30)    27.7-28.8
//   Parse       on    33.6  (1.17)    33.3  (1.21)
//               off   34.1  (1.19)    33.0  (1.18)
//   Print       on    28.5  (1.00)    27.1  (0.94)    28.5-29.6
//               off   28.6  (1.00)    26.2  (0.91)
//   PrintUtf8   on    31.4  (1.10)    30.1  (1.05)
//               off   33.0  (1.15)    29.9  (1.04)
//   Free        on    7.6             7.5             0.03-0.05
// and a set before it (the program then with the plain counts below, which
// the print does not reach): Print 28.7-29.3 (1.00-1.03) to 26.3-29.3
// (0.92-1.03), PrintUtf8 32.5-32.8 (1.14-1.15) to 29.5-31.8 (1.03-1.12)
// with huge pages, 28.9-30.6 to 26.3-27.2 and 32.5-34.9 to 30.0-30.9 (1.05-
// 1.07) without. (The parse's code is the same.) Where ParseUtf8 goes:
// the parse alone about 26 ms, already below RapidJSON's whole Parse; the
// free of its tree 7.4-7.8 ms (the peer's 0.04), of which the locked
// decrements of the shared keys' counts are two fifths of the map clear's
// samples and glibc's free (_int_free, unlink_chunk) another 6 % of parse
// and free; the decode 2 ms, streamed at about 20 GB/s.
// Tried and dropped:
// - each copy of a cached text counted with a plain load and store, not
//   the locked increment (every such text is this reading's own: no other
//   thread can reach its block before the parse returns its tree). The
//   lock's samples (8 % of the member loop's, 9 % of the array loop's)
//   went, yet the loops' share did not fall: the samples moved to the
//   division and the source's loads after it. ParseUtf8 in turn with the
//   program before, medians of three: 35.7/35.7, 35.5/35.2, 35.9/36.3,
//   35.7/34.9, 35.4/34.8 ms (before/after); the program with it against
//   the same without it: 36.6/35.8, 36.4/35.1, 35.5/35.9. No gain to be
//   told apart, as the same try found before.
// - the print walk's three steps further ahead (a body eight elements
//   ahead, the entries five, the values two): Print 29.0 to 30.1 and 28.9
//   to 29.8 ms, PrintUtf8 32.0 to 34.8 and 31.6 to 32.9.
// - String::utf8 of a text of 2^20 code points or more streamed to memory
//   from a 16-byte boundary of its block, as the decoder does: PrintUtf8
//   31.0-32.6 to 44.9-48.6 ms, with and without huge pages advised for the
//   block; its source asked for 512 code points ahead of each run of
//   sixteen: 31.3 and 31.8 to 31.5 and 31.6.
// - the lines after each fresh text block asked for, for writing, where
//   the parse's next blocks come from the heap (1 KiB past it, 16 lines; 4
//   KiB, 24 lines; 8 KiB, 32 lines): ParseUtf8 35.5-36.0 to 35.7-36.2,
//   35.4-36.0 to 35.0-35.4, 35.3-36.2 to 37.1-38.0.
// - the source asked for 1,024 code points ahead of each key, line by
//   line from where it was last asked for: 35.1-36.0 to 36.1-36.5; 256
//   and 96 code points ahead: 35.8-36.4 to 37.4-39.5 and 36.6-38.3.

#include "core/dictionary.h"
#include "core/io/json.h"

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

// The system's setting of transparent huge pages (the bracketed word of
// the kernel's file: always, madvise or never), or "unknown".
std::string json_bench_system_thp() {
	FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
	if (!f)
		return "unknown";
	char text[128] = {};
	const size_t n = fread(text, 1, sizeof(text) - 1, f);
	fclose(f);
	text[n] = 0;
	const char *open = strchr(text, '[');
	const char *close = open ? strchr(open, ']') : nullptr;
	return close ? std::string(open + 1, close) : "unknown";
}

// Applies VARLO_BENCH_THP before main (see the top of the file) and names
// the state in the run's context.
struct JsonBenchPageState {
	JsonBenchPageState() {
		const char *thp = getenv("VARLO_BENCH_THP");
		const bool off = thp && strcmp(thp, "off") == 0;
		bool refused = false;
		if (off)
			refused = prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0;
		benchmark::AddCustomContext("thp", off ? (refused ? "on (switching it off was refused)" : "off") : "on");
		benchmark::AddCustomContext("thp_system", json_bench_system_thp());
	}
};
const JsonBenchPageState json_bench_page_state;

const size_t DOC_BYTES = 10 * 1024 * 1024;

// Deterministic content: a small LCG, the same on every run.
struct JsonBenchLcg {
	uint32_t state = 12345;
	uint32_t next() {
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	}
};

const std::string &document() {
	static std::string doc;
	if (!doc.empty())
		return doc;
	JsonBenchLcg r;
	doc = "{\"version\": 3, \"items\": [";
	char buf[512];
	for (int i = 0; doc.size() < DOC_BYTES; i++) {
		if (i)
			doc += ", ";
		snprintf(buf, sizeof(buf),
				"{\"id\": %d, \"name\": \"item %u \\\"quoted\\\" \\u00e9\\n\", \"price\": %u.%02u, "
				"\"ratio\": %.6f, \"active\": %s, \"note\": null, "
				"\"tags\": [\"red\", \"green\", \"t%u\"], \"pos\": {\"x\": %d.5, \"y\": -%u.25, \"z\": %ue-3}}",
				i, r.next(), r.next() % 1000, r.next() % 100,
				double(r.next() % 1000000) / 1000000.0, (r.next() & 1) ? "true" : "false",
				r.next() % 64, int(r.next() % 2000) - 1000, r.next() % 1000, r.next() % 100000);
		doc += buf;
	}
	doc += "]}";
	return doc;
}

double elapsed_ms(std::chrono::steady_clock::time_point p_from) {
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p_from).count();
}

// Pages the process has touched for the first time so far.
long minor_faults() {
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_minflt;
}

bool parse_utf8_document() {
	const std::string &bytes = document();
	Dictionary d;
	String err;
	int line = 0;
	return JSON::parse(String::utf8(bytes.c_str(), int(bytes.size())), d, err, line) == OK;
}

// The figures of a first and a second parse, as counters of one iteration.
void report_first_parse(benchmark::State &state, bool p_ok, double p_first_ms, double p_second_ms, double p_first_faults, double p_second_faults) {
	if (!p_ok)
		state.SkipWithError("parse failed");
	for (auto _ : state)
		benchmark::DoNotOptimize(p_first_ms);
	state.counters["first_ms"] = p_first_ms;
	state.counters["second_ms"] = p_second_ms;
	state.counters["first_faults"] = p_first_faults;
	state.counters["second_faults"] = p_second_faults;
}

void BM_Varlo_FirstParse(benchmark::State &state) {
	static double first_ms = -1, second_ms = -1, first_faults = 0, second_faults = 0;
	static bool ok = true;
	if (first_ms < 0) {
		document();
		long faults = minor_faults();
		std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
		ok = parse_utf8_document();
		first_ms = elapsed_ms(t);
		first_faults = double(minor_faults() - faults);
		faults = minor_faults();
		t = std::chrono::steady_clock::now();
		ok = parse_utf8_document() && ok;
		second_ms = elapsed_ms(t);
		second_faults = double(minor_faults() - faults);
	}
	report_first_parse(state, ok, first_ms, second_ms, first_faults, second_faults);
}
BENCHMARK(BM_Varlo_FirstParse)->Iterations(1);

// The peer's first and second parse, timed the same way; fresh only when
// it runs alone (--benchmark_filter=RapidJSON_FirstParse), since otherwise
// it reuses the memory the engine's parses gave back.
void BM_RapidJSON_FirstParse(benchmark::State &state) {
	static double first_ms = -1, second_ms = -1, first_faults = 0, second_faults = 0;
	static bool ok = true;
	if (first_ms < 0) {
		const std::string &text = document();
		for (int run = 0; run < 2; run++) {
			const long faults = minor_faults();
			const std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
			{
				rapidjson::Document d;
				d.Parse(text.c_str(), text.size());
				ok = ok && !d.HasParseError();
			}
			(run ? second_ms : first_ms) = elapsed_ms(t);
			(run ? second_faults : first_faults) = double(minor_faults() - faults);
		}
	}
	report_first_parse(state, ok, first_ms, second_ms, first_faults, second_faults);
}
BENCHMARK(BM_RapidJSON_FirstParse)->Iterations(1);

void BM_Varlo_ParseUtf8(benchmark::State &state) {
	for (auto _ : state) {
		if (!parse_utf8_document())
			state.SkipWithError("parse failed");
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_Varlo_ParseUtf8)->Unit(benchmark::kMillisecond);

void BM_Varlo_Parse(benchmark::State &state) {
	const String text = String::utf8(document().c_str());
	for (auto _ : state) {
		Dictionary d;
		String err;
		int line = 0;
		if (JSON::parse(text, d, err, line) != OK)
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(d);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
#ifdef __GLIBC__
	// What one parsed record holds of the C heap (malloc's own overhead
	// included), the document's records all alive at once.
	const size_t heap_before = mallinfo2().uordblks;
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(text, d, err, line) == OK) {
		const int records = Array(d["items"]).size();
		state.counters["heap_bytes_per_record"] = double(mallinfo2().uordblks - heap_before) / double(records);
	}
#endif
}
BENCHMARK(BM_Varlo_Parse)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_Parse(benchmark::State &state) {
	const std::string &text = document();
	for (auto _ : state) {
		rapidjson::Document d;
		d.Parse(text.c_str(), text.size());
		if (d.HasParseError())
			state.SkipWithError("parse failed");
		benchmark::DoNotOptimize(d);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_RapidJSON_Parse)->Unit(benchmark::kMillisecond);

void BM_Varlo_Print(benchmark::State &state) {
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(String::utf8(document().c_str()), d, err, line) != OK)
		state.SkipWithError("parse failed");
	for (auto _ : state) {
		String out = JSON::print(d);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_Varlo_Print)->Unit(benchmark::kMillisecond);

void BM_Varlo_PrintUtf8(benchmark::State &state) {
	Dictionary d;
	String err;
	int line = 0;
	if (JSON::parse(String::utf8(document().c_str()), d, err, line) != OK)
		state.SkipWithError("parse failed");
	for (auto _ : state) {
		CharString out = JSON::print(d).utf8();
		benchmark::DoNotOptimize(out.get_data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_Varlo_PrintUtf8)->Unit(benchmark::kMillisecond);

void BM_RapidJSON_Print(benchmark::State &state) {
	rapidjson::Document d;
	d.Parse(document().c_str(), document().size());
	if (d.HasParseError())
		state.SkipWithError("parse failed");
	for (auto _ : state) {
		rapidjson::StringBuffer out;
		rapidjson::Writer<rapidjson::StringBuffer> writer(out);
		d.Accept(writer);
		benchmark::DoNotOptimize(out.GetString());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_RapidJSON_Print)->Unit(benchmark::kMillisecond);

// The free of one parsed tree (the document's Dictionary), the parse done
// with the timer paused; the peer's is its Document's destructor. Last in
// the file, so that its paused parses leave the heap of no other case; a
// fixed count of iterations, since the peer's free is too short for the
// count to be picked by the time it takes.
void BM_Varlo_Free(benchmark::State &state) {
	const String text = String::utf8(document().c_str());
	for (auto _ : state) {
		state.PauseTiming();
		Dictionary d;
		String err;
		int line = 0;
		if (JSON::parse(text, d, err, line) != OK)
			state.SkipWithError("parse failed");
		state.ResumeTiming();
	}
}
BENCHMARK(BM_Varlo_Free)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_RapidJSON_Free(benchmark::State &state) {
	const std::string &text = document();
	for (auto _ : state) {
		state.PauseTiming();
		rapidjson::Document d;
		d.Parse(text.c_str(), text.size());
		if (d.HasParseError())
			state.SkipWithError("parse failed");
		state.ResumeTiming();
	}
}
BENCHMARK(BM_RapidJSON_Free)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
