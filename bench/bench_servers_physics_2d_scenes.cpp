/*************************************************************************/
/*  bench_servers_physics_2d_scenes.cpp                                  */
/*************************************************************************/
// Whole scenes stepped by the software 2D server (through its RIDs, as the
// nodes drive it) and by Box2D 2.4.1 side by side, at 60 steps a second,
// each set up as a game would: the same real gravity in both (9.8 m/s²),
// sleeping on in both, 8 velocity iterations each (the server's count;
// Box2D also runs its default 3 position iterations, which the server has
// no counterpart of):
//   pyramid/20, pyramid/100  a pyramid of boxes with a base of 20 (210
//                            boxes) or 100 (5,050) on a static box, 600
//                            steps (10 s)
//   pour                     1,000 circles poured into a box with walls, 4
//                            a step, 600 steps (10 s, the last in after
//                            4.2 s)
// One scene is described once, in metres with y up. Box2D gets it as is;
// the server gets it as a game builds it: 32 pixels a metre (32-px boxes),
// y down, gravity 9.8 m/s² in pixels (313.6 px/s²), and the damping, sleep
// threshold and contact tolerances (recycle 1 px, separation 1.5 px,
// penetration 0.3 px) of a World2D's space; its bodies may sleep, as a
// RigidBody2D's do. Each engine runs in its own units. Each benchmark
// iteration is one step; the counters: "points" the contact points solved
// and "pairs" the touching body pairs a step, "awake" the bodies awake after
// the last step, "fastest" the speed of the fastest body then (m/s), "sink"
// the deepest any body reaches into the ground at the end (metres), and for
// the pyramids "top_drop" how far the top box sank over the run, so a fast
// but collapsing stack shows. The server's runs also give "state", a hash
// of every body's transform, velocities and biased velocities at the end:
// a change to how the server does its work must leave it as it was.
//
// The second argument of the server's runs is the broad phase's cell side
// in pixels: 0 keeps the default ("physics_2d/cell_size", 128).
//
// Figures (RelWithDebInfo -O2, CPU ms per step, each ratio to Box2D of the
// same run, taken in turn with the program before the changes; shared
// machine at load 15-25, where one run varies by 10-15 %, so the pour's
// gain shows only in instruction counts). After: cells entered and left by
// one merge over the entry's partners instead of a search and an insertion
// per cell mate (the broad phase's moves take 14 % fewer instructions in
// the pour, the whole step 2.7 %, callgrind):
//   scene          before         after          Box2D
//   pyramid/20     0.160 (0.39)   0.160 (0.39)   0.40-0.41
//   pyramid/100    173   (3.7)    163   (4.0)    40-47  (1 run each)
//   pour           3.6-5.2 (1.53) 3.4-5.1 (1.5-1.7)  2.3-3.2
// Then circle-circle pairs set up through a direct path (the same axes and
// bits as the separating-axis query, no dispatch, no callback per point):
// the pour's contact setup takes 23 % fewer instructions (1,878 M to 1,438 M
// over the 600 steps), the whole step 8.9 % (4,931 M to 4,491 M), callgrind;
// timed in turn, the pour ran 2.5-3.2 ms against 2.7-4.2 before, Box2D
// 2.1-2.4 (three rounds; the load swamps the difference in one run).
// Both pyramids of 20 rows fall asleep. The server's 100-row pyramid falls
// (top_drop about 80 m) and some boxes are pressed through the 1-m ground
// (sink about 258 m); Box2D's sags too (top_drop 9.5 m, all awake, 8 m/s)
// but stays on the ground. Exact stacking is how a game places such boxes;
// it is not the cause: contacts taken a third of the contact separation
// before the shapes touch hold the 20-row pyramid tighter (top_drop 0.03 m
// for 0.19) but the 100-row one falls just the same. Eight velocity passes
// without position passes cannot carry 100 rows. After 10 s of the pour all
// 1,000 circles are awake in both, the fastest at 0.14 m/s in the server
// (0.05 m/s in Box2D): a few dozen circles deep in the pile creep at 1 to
// 3 px/s, above the 2 px/s sleep threshold, and the pile is one island.
// With those early contacts the pour sleeps (all 1,000 asleep at 10 s),
// but resting bodies then sit on the surface instead of 0.01 px into it
// and stacked boxes slide further sideways, which the resting tests pin.
// Then the circle-segment, circle-rectangle and circle-polygon pairs set up
// through direct paths too, the constraint map ordered by serials kept in
// its keys, the solve order taken during setup, and the shape slots and the
// walk stack read without the list checks' calls: the pour's step takes
// 4.9 % fewer instructions (4,491 M to 4,272 M over the 600 steps,
// callgrind); CPU ms, medians of five runs taken in turn with the program
// before (pyramid/100 one run each):
//   scene          before         after          Box2D
//   pyramid/20     0.135 (0.40)   0.130 (0.39)   0.334
//   pyramid/100    144            121   (4.0)    30.1
//   pour           2.13  (1.18)   1.86  (1.08)   1.72-1.80
// Every counter above stays as it was, to the bit.
// Then an island of contact pairs only solved as rows (its active contacts
// one after another, the bodies' velocities in a compact array) and each
// pair's solve holding its bodies' velocities in registers: CPU ms, medians
// of five runs taken in turn with the program before on one pinned core of
// a machine at load 8-11 (the pour's runs spread 0.98-1.66 of Box2D's):
//   scene          before         after          Box2D
//   pyramid/20     0.151 (0.41)   0.153 (0.39)   0.36-0.39
//   pyramid/100    134   (4.25)   121   (3.53)   31.5-35
//   pour           2.35  (1.15)   2.51  (1.29)   1.93-2.02
// The pour's step takes 2.8 % fewer instructions (4,590 M to 4,462 M over
// the 600 steps) and 20 % fewer simulated L1 data misses (119 M to 96 M,
// callgrind); its contacts and bodies fit the L2 cache either way, which
// the 100-row pyramid's do not, and the load swamps the difference in time.
// Every counter stays as it was, to the bit.
// Then a body's constraints kept in its flat links only (the ordered map
// built from them when asked for), a partner found by a branchless halving,
// a body's island fields beside its mode and an island's setup asking two
// constraints ahead. The collapsing 100-row pyramid makes and ends 4,000 to
// 5,800 pairs a step from step 150 on, against a ground body holding up to
// 1,350 of them, where a tree insertion and removal per pair had come to a
// tenth of the step. CPU ms, medians of five runs taken in turn with the
// program before on one pinned core (load 7-11):
//   scene          before         after          Box2D
//   pyramid/20     0.151 (0.40)   0.149 (0.39)   0.33-0.42
//   pyramid/100    129   (3.60)   95.9  (2.96)   31.6-43.2
//   pour           2.16  (1.11)   2.13  (1.04)   1.82-2.21
// The pour's step takes 0.2 % fewer instructions (4,461 M to 4,452 M over
// the 600 steps) and 6.7 % fewer simulated L1 data read misses (89.5 M to
// 83.5 M, callgrind). The "state" hash of every scene stays as it was.
// Then the broad phase's partner lists kept in no order (a pair joins the
// end of both lists and leaves by the last record taking its place, each
// record knowing where its mirror is; a cell's entries looked up through a
// table; whatever reaches a callback put in id order first, so every
// callback comes as before) and its pair records taken from a free list.
// Once the 100-row pyramid falls its boxes cross cell borders all the
// time: 9,400 cell pairs made and as many ended a step (a third of them
// made again within three steps), each of which had cost a search and a
// shift in both partner lists. Callgrind, steps 150 to 174 of the 100-row
// pyramid (PSB_WINDOW=150:175): 3,366 M to 3,158 M instructions, the broad
// phase's moves 739 M to 531 M; the pour's 600 steps 4,133 M to 3,972 M
// (moves 777 M to 616 M); pyramid/20 463 M either way. CPU ms, medians of
// five runs taken in turn with the program before on one pinned core of a
// machine at load 4-8 (Box2D's 100-row pyramid spread 37-75 ms; the server's
// ran faster than before in each of the five rounds):
//   scene          before         after          Box2D
//   pyramid/20     0.142 (0.36)   0.142 (0.35)   0.39-0.55
//   pyramid/100    116   (2.17)   96.4  (2.09)   37-75
//   pour           3.31  (1.18)   2.94  (1.24)   2.01-2.82
// The "state" hash of every scene stays as it was.
// Then a cell's entries kept in a flat array in id order, each with its
// owner and id beside it (they had been a tree, an allocation and a walk
// of scattered nodes per cell entered or left), emptied cells' bins kept
// for the next cell that opens, the contact pairs made in slots of whole
// cache lines from slabs of the space's own (4,000 made and as many ended
// a step once the 100-row pyramid falls) and the island walk asking for
// each constraint's first two lines, where a pair's bodies are. Callgrind,
// steps 150 to 174 of the 100-row pyramid: 3,083 M to 3,067 M
// instructions; steps 150 to 164 with the cache simulated: 23.3 M to
// 22.2 M L1 data read misses, 2.92 M to 2.48 M write misses; the pour's
// whole run 4,155 M to 4,144 M; pyramid/20 456 M either way. CPU ms,
// medians of five runs taken in turn with the program before on one
// pinned core (load 11-12; the server's 100-row pyramid ran 2.0 times
// Box2D's in every round after, 1.97-2.35 before):
//   scene          before         after          Box2D
//   pyramid/20     0.137 (0.35)   0.136 (0.35)   0.39-0.40
//   pyramid/100    76.8  (2.16)   71.8  (2.00)   32-44
//   pour           2.13  (0.97)   1.85  (0.92)   2.00-2.24
// The "state" hash of every scene stays as it was.
// Then an island's setup asking for all five lines of the constraint two
// ahead (a pair's second contact and counts are in the last two): 3,067 M
// to 3,068 M instructions in steps 150 to 174. Medians of eight runs taken
// in turn with the program before all of the above (load 8-12, Box2D's
// 100-row pyramid 29-54 ms; the server's ran faster in six of the eight):
//   scene          before         after          Box2D
//   pyramid/20     0.138 (0.38)   0.136 (0.34)   0.33-0.40
//   pyramid/100    77.6  (2.14)   70.9  (1.85)   29-54
//   pour           1.96  (1.00)   1.98  (0.97)   1.85-2.29
// The "state" hash of every scene stays as it was.
// Then a contact pair's or a joint's bodies kept in the constraint base,
// in its first cache line beside the island fields (the walk asks for one
// line a constraint), an island's contact rows and body slots taken during
// its setup while each pair is in the cache, the hash grid's motion check
// walking four-byte marks (a partner's slot and flag) kept beside the
// partner records, and a contact pair in four lines instead of five.
// Callgrind, steps 150 to 164 of the 100-row pyramid, with a last level of
// 512 KB (this machine's L2): 1,797 M instructions either way; L1 data
// misses 24.6 M to 20.5 M, 512-KB misses 21.0 M to 16.6 M (island walk
// 2.55 M to 1.95 M, the rows' solve 6.69 M to 4.79 M, motion check 3.51 M
// to 1.84 M). The pour's whole run: 4,145 M to 4,146 M instructions,
// 512-KB misses 48.8 M to 38.1 M; pyramid/20 528 M to 526 M, 346 K to
// 283 K. CPU ms, medians of five runs taken in turn with the program
// before on one pinned core (load high; the server's 100-row pyramid ran
// 5-16 % faster in each of the five rounds):
//   scene          before         after          Box2D
//   pyramid/20     0.136 (0.35)   0.138 (0.33)   0.37-0.41
//   pyramid/100    84.5  (1.99)   70.9  (1.66)   37.5-56.7
//   pour           2.22  (1.00)   1.83  (0.85)   1.92-3.07
// The "state" hash of every scene stays as it was.
// Then the contact solve's three clamps without a branch (MAXSS, MINSS
// and a mask, the same values as MAX and CLAMP to the bit): whether an
// impulse clamps changes from row to row in the falling pile. Callgrind
// with branches simulated, steps 150 to 159 of the 100-row pyramid:
// mispredicted branches 5.29 M to 4.00 M (the rows' solve 1.32 M to none),
// instructions 1,189 M to 1,209 M; perf samples of the rows' solve 17 %
// fewer (8,100 to 6,730 a run, two runs each). CPU ms, medians of five
// runs taken in turn with the program before on one pinned core (load
// 18-20; Box2D ran 3-12 % slower in the rounds after, the load rising):
//   scene          before         after          Box2D
//   pyramid/20     0.128 (0.41)   0.129 (0.39)   0.31-0.33
//   pyramid/100    54.4  (2.07)   56.5  (1.91)   26.3-29.6
//   pour           1.24  (0.69)   1.47  (0.83)   1.78-1.80
// Fifteen more rounds of the server's alone: pour 1.80 before, 1.78
// after; pyramid/20 0.128, 0.131.
// The gain, about 2 % of the step, is below what the load moves one run
// by. The "state" hash of every scene stays as it was. Tried and dropped,
// each bit-identical, none with fewer samples in the rows' solve: the
// rows taken by waves (a row's wave one past the last of either body's,
// so a wave's rows share no body and overlap; the waves' sort and copy
// cost 8 % of the solve and the passes took as long); asking for the rows
// 16 ahead and their bodies' states 8 ahead; the solve in packed lanes
// ((v, bv) and (w, bw) four and two at once, 288 instructions in the
// function for 346); and the island setup not asking again for the next
// pair's lines. So the rows' passes seem bound by neither the waits
// between rows nor instructions, but by the 1.5 MB of rows they stream
// eight times a step.
// Then the hash grid's entries found by their ID in a flat array (they had
// been a tree's nodes, a walk down thirteen of them per move), a move that
// keeps its cell range skipping the cell walks, a bin's mates gathered
// before their pairs are counted, made or ended so that the pair records,
// the partners and the ends of their lists are asked for ahead instead of
// stalling one after another, and the motion check reading a flipped
// partner's record after its walk. Once the 100-row pyramid falls, the
// broad phase had been about 20 % of the step (perf), a third of that in
// the cache misses of making and ending 9,400 cell pairs a step; after,
// about 16 % of a shorter step. Callgrind, steps 150 to 174 of the
// 100-row pyramid: 3,071 M to 3,036 M instructions, the broad phase's moves
// 524 M to 489 M (the asking ahead is in no count). CPU ms, medians of
// five runs taken in turn with the program before on one pinned core (load
// high; the server's 100-row pyramid ran faster in each of the five rounds,
// the pour in three):
//   scene          before         after          Box2D
//   pyramid/20     0.134 (0.37)   0.136 (0.37)   0.37   (seven rounds)
//   pyramid/100    56.9  (2.11)   49.0  (1.76)   24.5-30.5
//   pour           1.45  (0.74)   1.33  (0.74)   1.66-2.11
// The pour alone, nine more rounds in turn: 1.41 before, 1.19 after
// (either spread 1.15-1.86). The "state" hash of every scene stays as it
// was. The flat array then became pages of 256 places, each freed with its
// last entry, so that a game that makes and drops bodies for hours keeps
// no pointer for each ID it ever handed out: the 100-row pyramid took
// 55 ms a step either way (four rounds of both side by side on two cores).
// Then the island walk waiting less on the heap: a body's link to a
// constraint of two names the body across, so a body's push asks for the
// bodies across along with the constraints (they had come in one after
// another, each after its constraint), and a constraint taken already is
// known without its line: only its two bodies take it, and the body
// across, stamped this step, is either off the walk's stack (done with
// all its links) or in a frame that holds the serial of the last
// constraint it took, its links being in serial order. The walk's roots
// come from an array of the active bodies gathered while the forces are
// summed, the body eight ahead asked for. Over a whole run of the 100-row
// pyramid with each such answer checked against the constraint's stamp,
// none differed. Perf, the 100-row pyramid: the walk's wait on the body
// across had been 31 % of its samples, 11 % once asked for ahead. CPU ms,
// medians of five runs taken in turn with the program before on one
// pinned core (load 3-8):
//   scene          before         after          Box2D
//   pyramid/20     0.117 (0.38)   0.109 (0.34)   0.31-0.32
//   pyramid/100    46.3  (1.78)   42.1  (1.57)   26.0-26.8
//   pour           1.24  (0.67)   1.19  (0.66)   1.80-1.85
// Three more rounds of the server's alone: over the eight, pyramid/100
// 46.1 before and 41.8 after (faster in seven), pour 1.23 and 1.17,
// pyramid/20 0.115 and 0.111. The "state" hash of every scene stays as it
// was.
// Then the hash grid's motion check on rectangles kept as their start and
// negated end (x, y, -(x + width), -(y + height)): a partner's four
// separations are one comparison against the moved entry's far side and
// no sums, and four partners' flags come from one sign mask of their
// marks (the flag is a mark's top bit); and a move keeping its old cell
// range with the entry instead of taking it again. Before, over steps 150
// to 174 of the 100-row pyramid the broad phase's moves took 15.8 % of
// the step's instructions (the motion check 8.0 %) and the space's pair
// and unpair callbacks, the contact pairs' making and ending included,
// 1.8 %; over the pour's 600 steps 14.2 % (7.9 %) and 1.0 %. Callgrind,
// steps 150 to 174 of the 100-row pyramid: 3,085 M to 3,006 M
// instructions, the moves 488 M to 407 M (the motion check with its
// callbacks 246 M to 181 M); the pour's 600 steps 3,850 M to 3,731 M
// (moves 549 M to 424 M); pyramid/20's whole run 539.1 M to 538.8 M.
// CPU ms, medians of five runs taken in turn with the program before on
// one pinned core (load high, one run spreading 20 %):
//   scene          before         after          Box2D
//   pyramid/20     0.126 (0.42)   0.104 (0.32)   0.29-0.42
//   pyramid/100    37.3  (1.58)   36.8  (1.58)   22.1-30.9
//   pour           1.14  (0.66)   1.16  (0.71)   1.62-2.08
// Ten more rounds of the server's alone: pyramid/100 45.3 before, 43.5
// after (faster in seven), pour 1.24 and 1.26 (faster in four); the load
// swamps a change of this size. The "state" hash of every scene stays as
// it was. Tried and dropped: the partner lookup filled once a move (for
// its first cell with mates) and mended by each link and drop, so that
// the move's other cells skip their fills. A move that changes cells
// mostly meets mates in one of them: the fills' own instructions went
// from 26.6 M to 24.7 M over the 25 steps, and the mending added 38 M
// (3,020 M to 3,058 M in all).
//
// Then the sleep test over an array of the islands' bodies as the walk
// takes them, asking eight ahead (it had followed chains through the
// bodies); the velocity integration asking for the bodies four ahead, and
// the force integration by the last step's array, which it fills over;
// the rows' impulses taken back with the pairs asked for six ahead; a
// body's island links beside its island fields; the islands' constraints
// kept in an array as the walk takes them, their setup asking four ahead
// (it had followed chains through the constraints, each link a wait);
// the contact solve's clamps in MAXSS and MINSS on the scalar registers
// (the intrinsics' vector forms had moved the impulses through a general
// register and back to clear the upper lanes, two such trips on the path
// from one contact's impulse to the next's, and a plain select against a
// constant is compiled to a branch); and a body's sweep mode and whether
// it has exceptions or contact reports beside its mode, so a pair's setup
// does not read the lines of the exceptions and the reports. Perf samples
// of the 100-row pyramid (shares of each whole run): the rows' solve
// 13.5 % to 11.6 %, the sleep test 2.2 % to 0.7 %, the velocity
// integration 1.6 % to 0.2 %, the force integration 1.6 % to 1.0 %, the
// impulses taken back 2.2 % to 1.0 %; a pair's setup and its loop 11.4 %
// to 13.0 %, the island walk 8.3 % to 9.4 % (of a run whose other parts
// shrank). The step then goes (shares of the step): a pair's setup and the
// narrow phase 34 %, the broad phase with the pairs made and ended 32 %,
// the rows' solve 15 %, the island walk 11 %, the integrations 2.4 %, the
// sleep test under 1 %. CPU ms, medians of five runs taken in turn with the program
// before on one pinned core (load 7-8; the server's 100-row pyramid ran
// faster in four of the five rounds, the pour in all five):
//   scene          before         after          Box2D
//   pyramid/20     0.105 (0.34)   0.099 (0.33)   0.30-0.31
//   pyramid/100    39.4  (1.66)   33.6  (1.45)   23.2-23.8
//   pour           1.16  (0.72)   1.00  (0.61)   1.61-1.64
// Three more rounds of the server's alone: over the eight, pyramid/100
// 39.9 before and 33.9 after (faster in seven), pour 1.15 and 1.07 (slower
// in the last three, 1.16-1.60 against 1.11-1.19, as the load rose).
// The "state" hash of every scene stays as it was. Tried and dropped:
// asking for a pair's bodies' lines two pairs ahead of its setup and their
// shape slots one ahead (the setup loop then waited on the bodies' lines
// to find the slots: a pair's setup and its loop 12.5 % of the samples to
// 15.5 %); the walk asking, when it goes back down to a body, for the
// bodies across the links it has yet to look at (its samples 9.6 % to
// 9.2 %, within what one run varies by).
// Then a copy of a body's slot 0 (its transform, shape and trigger flag)
// beside the body's transform, kept by every writer of the slots, which a
// pair's setup reads instead of the slot array (it had waited on the
// body's line for the array, then on the slot's lines); the body's self
// moved before its space, as the compiler reads it for the exception test
// before it knows whether there is any exception (13 % of the setup's
// samples had waited there once the copy was in); the masses, friction
// and bounce right after the velocities; and the setup's prefetch of a
// body asking for every line from its self to its masses. Perf, the
// 100-row pyramid: a pair's setup 7.6 % of the run's samples to 3.6 %,
// the island's setup loop around it 5.4 % to 5.5-5.8 %. Callgrind, steps
// 150 to 164 with a last level of 512 KB: 1,740 M instructions either
// way, L1 data read misses 15.98 M to 15.30 M (the setup's 1.79 M to
// 1.13 M), 512-KB read misses 13.02 M to 12.65 M. CPU ms, medians of five
// runs taken in turn with the program before on one pinned core (load
// high; the server's 100-row pyramid ran faster in three of the five
// rounds, by 3 %, 1 % and 19 %, and slower by 4 % and 11 %):
//   scene          before         after          Box2D
//   pyramid/20     0.109 (0.36)   0.091 (0.31)   0.29-0.33
//   pyramid/100    28.2  (1.24)   29.3  (1.33)   21.2-26.1
//   pour           0.974 (0.62)   0.988 (0.55)   1.57-2.06
// With the copy alone (five rounds earlier, load 12): pyramid/100 32.9
// before and 32.5 after, faster in all five. The gain is below what the
// load moves one run by. The "state" hash of every scene stays as it
// was. Tried and dropped: the setup's lever arms (and then its masses)
// taken from registers instead of read back from the contact it has just
// written, where a load spanning the two stores waited on both: 14-23 M
// more instructions over the 15 steps (the copies spilled around the
// contact reports' calls), the setup's samples within what one run
// varies by.
// Tried and dropped, each bit-identical (the "state" hash of every scene
// as it was), none faster than what the load moves one run by. Perf
// samples of the 100-row pyramid, shares of each whole run: a pair's
// links entered and left (the pair's making and ending with the links'
// search, insertion and removal) 5.3 %, the island walk 8.5 %.
// - A static body's links kept in no order (a link joining the end and
//   leaving by the last one taking its place, found through a slot its
//   constraint keeps, the list sorted again for a wake-up or a change of
//   mode; the walk never starts from nor goes through a static body).
//   The links' share stayed at 5.3-5.6 %: nearly all of it is the wait
//   on the moving bodies' own short lists, which are cold when the
//   broad phase makes or ends a pair, not the ground's long one. Medians
//   of five runs taken in turn with the program before, CPU ms:
//   pyramid/100 26.6 (1.26) before, 26.3 (1.21) after, Box2D 20.3-22.3,
//   but slower in four of the five rounds; pour 0.976 and 0.977.
// - With that, a body's first six links kept in the body itself, after
//   the masses, and asked for with its island fields: the links' share
//   5.6 %, the walk's 8.7 %; a search of the short lists without a branch
//   (a select each round) took it to 7.4 % (the wait on each round's line
//   comes before the next round's address is known, where the predicted
//   branches had run ahead).
// - With both, the walk asking for the body the last step's walk took
//   eight places after the one it takes (the last step's array kept while
//   no body has left a space or been deleted): by place in the array only
//   19-35 % of the bodies come in the same order as the last step (the
//   walk's share 9.0 %), and by each body's place in the last walk the
//   share was 9.6 %.
//   Medians of five runs in turn: pyramid/100 27.8 (1.27) before, 27.3
//   (1.25) after, Box2D 20.9-22.6; pyramid/20 0.092 either way; pour
//   0.997 before, 1.032 after (the bodies 200 bytes larger).
// What the walk waits on is the line of the body at the top of its stack
// (its links) and the island stamp of the body across: asked for when the
// body is pushed, and wanted at once, as the walk goes deep first.
//
// Then the hash grid's bin merges finding a partner's place in its list
// and its pair record in a table at the partner's slot, stamped by each
// fill (it had been an open-addressed table by id, cleared and filled
// from the partner records for each cell with mates, the pair record then
// read through the record in the list; a fill now goes down the list and
// the marks and clears nothing), a cell's item keeping its entry's slot,
// a new pair's records taking the mate's id and slot from the bin's item
// instead of the mate's first line, the motion check and the unpairs of a
// cell left asking for the space's object of each pair that ends and for
// the other owner before the callbacks reach them, and the space asking
// for the next free pair slot when it takes one. In the 100-row pyramid
// (which still collapses, every box awake) the broad phase with its pair
// and unpair callbacks had been about 18 % of the perf samples, the motion
// check 6 %, the space's unpair callback 1.05 % (nearly all of it waiting
// on the pair's line; 0.2 % after), the fill 1.1 % (0.2-0.3 % after).
// Callgrind, steps 150 to 159 of the 100-row pyramid with a last level of
// 512 KB: 1,147 M to 1,135 M instructions, the broad phase's moves 158.8 M
// to 147.3 M (the cell exits 45.8 M to 38.1 M, the entries 34.6 M to
// 30.5 M), their L1 data read misses 2.94 M to 2.87 M; the pour's whole
// run 3,994 M to 3,980 M (moves 429 M to 416 M); pyramid/20 454.3 M either
// way (the asking ahead is in no count). CPU ms, medians of five runs
// taken in turn with the program before on one pinned core (load 5-8;
// Box2D's 100-row pyramid 21.4-24.5 ms, the ratio the median of the
// rounds' own ratios):
//   scene          before         after          Box2D
//   pyramid/20     0.094 (0.27)   0.097 (0.30)   0.29-0.35
//   pyramid/100    28.5  (1.30)   29.4  (1.28)   21.4-24.5
//   pour           1.09  (0.67)   1.14  (0.72)   1.56-1.86
// Five more rounds of the server's alone: pyramid/100 29.7 before and
// 28.5 after, faster in four of the five; pour 1.02 and 1.04; pyramid/20
// 0.113 and 0.095. An earlier five of the first three changes:
// pyramid/100 27.8 and 27.1 (faster in four). The gain is about what the
// load moves one run by. The "state" hash of every scene stays as it was.
//
// Then a body's mode, island stamp and frame and the two ends of its
// island links in 32 bytes, after the masses (they had spread over 52
// bytes from the mode to the links' end, the rows' slot and the setup's
// flags between), and a pair's setup asking for the lines from the self
// to the mode (it had run on past the island fields, which it does not
// read, to the masses). The heap gives bodies 16-byte places: what the
// walk reads of a body, and of the body across, now lies in one line for
// three bodies in four, one in four before. The body stays at 528 bytes.
// Callgrind with a last level of 512 KB (it counts no prefetch, so a line
// asked for ahead still shows as a miss), steps 150 to 164 of the 100-row
// pyramid: 1,739.7 M to 1,737.5 M instructions, the same 459.4 M data
// reads, L1 data read misses 15.31 M to 15.02 M (the walk's 0.87 M to
// 0.86 M), 512-KB read misses 12.64 M to 12.45 M; the pour's steps
// 3,700.6 M to 3,694.5 M instructions, L1 read misses 43.5 M to 42.4 M,
// 512-KB 21.4 M to 21.1 M; pyramid/20's L1 read misses 3.03 M to 2.96 M.
// CPU ms, medians of ten runs taken in turn with the program before on
// one pinned core (the server's 100-row pyramid ran faster in seven of
// the ten; pyramid/20 and the pour in ten rounds of their own, Box2D's
// pyramid/20 in five of the first):
//   scene          before         after          Box2D
//   pyramid/20     0.097          0.095          0.30-0.37
//   pyramid/100    30.3  (1.33)   28.7  (1.22)   21.7-25.3
//   pour           1.035 (0.62)   1.041 (0.64)   1.56-1.94
// The "state" hash of every scene stays as it was.
//
// Then a body's island links in 24 bytes instead of 32: the body's
// position in the constraint (0 or 1) in the low bit under the creation
// serial, one word, so the walk and the lookup of IslandLinks::set read
// fewer lines. Callgrind (512-KB last level), steps 150 to 164 of the
// 100-row pyramid: 1,713.7 M to 1,717.5 M instructions (set no longer
// inlined), data reads 458.6 M to 456.9 M, L1 data read misses 14.93 M to
// 14.63 M (the walk's 0.86 M to 0.65 M, the pushes of its bodies 0.59 M to
// 0.45 M), 512-KB read misses 12.38 M to 12.06 M; pyramid/20's whole run
// 526.2 M to 526.0 M instructions, L1 read misses 4.60 M to 4.46 M. CPU
// ms, medians of five runs taken in turn with the program before on one
// pinned core (load high; the 100-row pyramid ran faster in three of the
// five):
//   scene          before         after          Box2D
//   pyramid/20     0.092 (0.30)   0.097 (0.31)   0.29-0.36
//   pyramid/100    31.7  (1.34)   29.8  (1.26)   21.9-27.1
//   pour           1.21  (0.63)   1.05  (0.62)   1.60-1.99
// Ten more rounds of pyramid/20 alone: 0.120 before, 0.120 after. The
// "state" hash of every scene stays as it was. Tried and dropped: the
// check of the serial and position as one test of both bits (the same
// instructions; set stays out of line).
//
//
// Tried and not kept: each body placed on a 64-byte line by the server
// (the pool's block padded by a line, its start kept in the 8 bytes before
// the body), so the walk's 32 bytes lie in one line for every body. The
// pair setup's lines from the self to the mode stay four either way, and
// the solve's velocities and masses now always take two lines (one in four
// bodies had them in one); the padding grows a body's block from 560 to 624
// bytes. CPU ms, medians of five runs taken in turn with the program
// before on one pinned core (the ratio the median of the rounds' own):
//   scene          before         aligned        Box2D
//   pyramid/20     0.108          0.097          0.29-0.38
//   pyramid/100    29.3  (1.20)   30.3  (1.34)   20.7-26.0
//   pour           0.977          0.994          1.56-1.91
// The 100-row pyramid ran slower in all five rounds (3-16 %); the hashes
// stayed as they were. Both groups would fit their lines only with the
// pair setup's reach from the self to the mode 24 bytes shorter.
// The same placement with the bounce and friction moved before the
// velocities (the velocities, masses, mode, island fields and links' ends
// then filling the body's fourth line, the solve's fields in one line for
// every body): pyramid/100 29.0 (1.30) against 28.8 (1.27), Box2D
// 22.0-23.1, medians of four rounds taken in turn, faster in one of the
// four; not kept either.
//
// Then the hash grid's pairs reaching their other side through a table at
// its slot (the entry, where its records and marks are and how many, and
// its id, kept by each link and drop; the slot is in the mark a walk has
// in hand) and the pair records in pages that never move, found by index:
// a partner record is the pair's index and the place of its mirror, 8
// bytes (it had been 24: the other entry, the pair, the other's id and the
// mirror). A flip had waited on its record, then on the other entry's line
// for where the other's marks are, then on the other's mark; now on the
// record, then on the other's mark and the pair at once. The unlinks find
// the other's record, mark and last ones, and a new pair the ends of the
// other's lists, the same way; and a move asks for its first records with
// its first marks. Perf, the 100-row pyramid, one run of each: the broad
// phase 17.2 % of 25.5 s of samples before, 16.0 % of 22.8 s after (the
// motion check 6.2 % to 5.7 %, the record drops 1.75 % to 1.35 %, the
// lookup fills 0.74 % to 0.44 %; the links 1.09 % to 1.58 %, as they now
// also keep the slot entries). CPU ms, medians of five runs taken in turn
// with the program before on one pinned core (the ratio the median of the
// rounds' own; the 100-row pyramid and the pour ran faster in four of the
// five rounds, pyramid/20 in two):
//   scene          before         after          Box2D
//   pyramid/20     0.093 (0.30)   0.093 (0.30)   0.29-0.38
//   pyramid/100    29.9  (1.32)   26.8  (1.13)   21.7-25.4
//   pour           0.993 (0.62)   0.966 (0.58)   1.59-1.85
// Five rounds earlier without the move's asking for the records (load
// higher): pyramid/100 38.0 (1.35) before, 33.8 (1.18) after, faster in
// all five; pour 1.31 and 1.21; pyramid/20 0.114 and 0.109. The "state"
// hash of every scene stays as it was. Tried and dropped: the motion check
// asking for a flip's slot entry with its record as the walk finds it
// (perf had the flips waiting on the entry's line, 7 % of the check's
// samples): five rounds in turn, pyramid/100 27.3 before and 27.8 after
// (faster in three), pour 0.99 and 1.03 (faster in two).
//
// Then the island links' changes of the pairs the moves make and end held
// by the space while the bodies move and entered together after the moves
// (the entries first, then the removals, each naming its constraint's
// serial, as the constraint may be gone), each body's line asked for 16
// changes ahead and its links' last lines 8 ahead; a link found from the
// end of its list, a new constraint's link put last without a search.
// Counted over steps 150 to 164 of the 100-row pyramid, the boxes' lists
// hold 16 to 63 links for four changes in five, 8 to 15 for the rest
// (the ground's 1,350 for one in a thousand); the changes come to 15,000
// to 16,600 a step. Perf, the 100-row pyramid: the links' work (the set
// and the removal of the pairs' making and ending, or the release, and
// the callbacks) 4.8-5.2 % of the samples to 3.6 %. Callgrind (512-KB
// last level), steps 150 to 164: 1,716.3 M to 1,722.0 M instructions, L1
// data read misses 14.62 M to 14.71 M, 512-KB read misses 12.04 M to
// 11.95 M (callgrind counts no prefetch); the pour's whole run 3,977.7 M
// to 3,988.5 M instructions. GCC 12 at -O2 left out all four builtin
// prefetches of the links' last lines where their function was inlined
// (the release's asks were in no disassembly and its samples stayed at
// 2.8 %, against 2.0 % with them as inline asm). CPU ms, medians of ten
// runs taken in turn with the program before on one pinned core (load
// high; the server's 100-row pyramid ran faster in seven of the ten;
// pyramid/20 in ten rounds of its own, the pour in twenty, faster in
// eight of them, Box2D's in five):
//   scene          before         after          Box2D
//   pyramid/20     0.097          0.096          0.30-0.33
//   pyramid/100    30.8  (1.30)   29.0  (1.21)   21.7-26.6
//   pour           1.085          1.074          1.59-1.86
// The "state" hash of every scene stays as it was. Tried and dropped:
// asking 32 and 16 changes ahead (the release's samples 2.00 % of the
// run's against 2.04 %). What the release still waits on is the removals'
// search (three in ten of its samples), not the entries'.
//
// Tried and dropped, each bit-identical: an entry's partner records and
// marks kept at its slot (the table holding the lists, their count and
// capacity), so that a new pair and an unlink reach the other's lists
// through the slot they have in hand and never wait on the other entry's
// line. With records and marks in one block per entry, the marks after
// the records: medians of five runs taken in turn with the program before
// on one pinned core, CPU ms (the ratio the median of the rounds' own):
//   scene          before         after          Box2D
//   pyramid/20     0.102          0.096          0.29-0.36
//   pyramid/100    28.2  (1.20)   26.7  (1.16)   21.8-26.7
//   pour           1.075          1.007          1.58-1.77
// faster in three of the five rounds; but the broad phase bench's 5050
// boxes in cells of 128, whose moves are nearly all the motion check,
// went from 1.96 to 2.98 ms (slower in all five): the moves of a step go
// through the entries in turn, and the marks' blocks, side by side as
// their own arrays, were now spread among the records. With records and
// marks in two arrays again, and the other's owner and subindex in the
// table so the callbacks never read the other entry: pyramid/100 31.2
// (1.19) before and 31.2 (1.26) after (faster in two of five, load
// higher), pyramid/20 0.095 and 0.120, pour 1.04 and 1.08; the 5050 boxes
// still slower in three of four quick rounds (perf: a move now waits on
// its own slot's line for where its marks are, after its entry's line,
// where the lists' headers had come with the entry).
//
// Tried and dropped: a pair's removal searched from where the island walk
// last saw its link (the walk writing the index into the pair's first
// line, the removal carrying it in place of the partner, the release
// asking for the lines from two links below it to the end; a wrong index
// only widened the search). With the index written at both bodies'
// visits, perf of the 100-row pyramid: the release 2.20 % of the samples
// to 1.72 %, but the walk 5.34 % to 7.59 %; written at the first visit
// only, where the walk writes the pair's island stamp, the release 1.84 %
// and the walk 6.72 % (4.96-5.34 % in two runs before): the test of
// whether the constraint is a contact pair is a load of a line the walk
// had only stored to, and it waits there (half the walk's samples on
// it; an index every constraint could take without the test would need
// a word in the constraint base's first line). Medians of five rounds in
// turn, both visits: pyramid/100 27.6
// (1.18) before, 29.5 (1.17) after, Box2D 22.4-25.9, faster in two of
// the five. The hashes stayed as they were. Nor kept: the held lists'
// line eight changes on asked for (prefetchw, in the disassembly) as each
// change is held: add_constraint 0.75 % of the samples to 0.73 %, its
// waits where they were; five rounds in turn, pyramid/100 29.1 (1.18)
// before, 29.8 (1.27) after, Box2D 22.6-27.6, faster in two of the five.
//
// Later (callgrind over steps 30 to 39 of the 100-row pyramid, PSB_WINDOW;
// CPU ms, medians of five runs taken in turn with the program before on
// one pinned core, the ratio the median of the rounds' own): the solver's
// entry sends two shapes with a row (segment to convex polygon, their
// type read from the field, no virtual call) straight to the separator,
// the lines', rays' and concave shapes' chain in a function of its own
// that the entry's path saves no registers for (71 to 15 instructions a
// pair, 566.1 M to 557.0 M); a rectangle's four world corners made in
// four lanes, the same two sums in each, instead of a loop of scalar
// selects (to 549.9 M, -2.9 % in all; the sat bench's box-box 766 to 722
// instructions a test):
//   scene          before         after          Box2D
//   pyramid/100    29.6  (1.16)   28.0  (1.16)   22.4-28.6
// faster in three of the five rounds, the load high (either program's
// ratio spread 0.92-1.26): only the counts show the gain clearly. The
// hashes stayed as they were (pyramid/20 3138347808, pyramid/100
// 2758328045, pour 3886385056).
//
// Tried and dropped: a pair's setup reading of each body only the run of
// fields from the space to the mode, 160 bytes instead of 188 (from the
// self): the other body's self read only when the body has exceptions (it
// had been read for the lookup's argument before the test of the flag),
// and the biased velocities, which only the solve reads, moved after the
// island links. The mode then lay 4 bytes off 8 and the island fields took
// 36 bytes; with the two flags also moved first, into the tail of the
// object's last field, 156 bytes, the island fields 32 bytes again and the
// body 520 bytes. Either way the run still spans three or four lines at
// the heap's 16-byte places: two lines for every body would take it under
// 80 bytes, and the setup and the island's rows read about 150 of each
// body (the space, slot 0's head, both transforms, the masks, flags and
// sweep mode, the rows' slot, the velocities, masses, bounce, friction and
// the mode). Medians of five runs taken in turn with the program before on
// one pinned core, CPU ms (the ratio the median of the rounds' own):
//   scene          before         first          Box2D
//   pyramid/20     0.120          0.125
//   pyramid/100    29.3  (1.12)   28.9  (1.23)   23.3-29.4
//   pour           1.07           1.31
//   scene          before         second         Box2D
//   pyramid/20     0.122          0.098
//   pyramid/100    28.0  (1.20)   30.5  (1.24)   21.1-27.6
//   pour           1.02           1.24
// The second ran the 100-row pyramid slower in all five rounds; the pour's
// runs fell at about 1.0 or 1.3 ms by the load, either program. The hashes
// stayed as they were.
//
// Then the hash grid's motion check noting each partner whose overlap
// changed straight from the masks of eight, then four at a time (it had
// stopped at the first, checked it again alone and started the next four
// after it), and leaving at once when none changed. Counted over the
// 100-row pyramid's run: a move walks 84 partners on average (171 M over
// its 2.04 M moves), 2.1 of which change (4.35 M), in 65 % of the moves;
// 11 % of the moves change their cell range. Callgrind, steps 150 to 159:
// 1,098.9 M to 1,092.9 M instructions, the moves 144.1 M to 138.1 M (the
// motion check with its callbacks 60.8 M to 54.8 M); the pour's whole run
// 3,988 M to 3,969 M (moves 415.5 M to 396.5 M). CPU ms, medians of
// five runs taken in turn with the program before on one pinned core (load
// low; the ratio the median of the rounds' own; the 100-row pyramid and
// the pour ran faster in three of the five rounds, pyramid/20 in two):
//   scene          before         after          Box2D
//   pyramid/20     0.0885 (0.30)  0.0879 (0.30)  0.29-0.30
//   pyramid/100    21.7  (1.06)   21.1  (1.01)   20.4-21.5
//   pour           0.899 (0.58)   0.907 (0.57)   1.54-1.61
// The "state" hash of every scene stays as it was (pyramid/20 3138347808,
// pyramid/100 2758328045, pour 3886385056).
// Tried and dropped, each bit-identical:
// - Each move asking for what the moves two and four after it will read
//   (the entry's two lines, its first marks and records; the slot entry),
//   by the order the last step's moves came in: a table of the slots in
//   move order, each entry keeping its place and a step's moves stepping
//   over those that did not move (the next move was where the table said
//   for 71 % of the moves in the 100-row pyramid, 29 % in the pour); or a
//   link at each slot to the slot that moved after it (61 % and 80 %). Perf of the 100-row pyramid, the
//   table: the motion check and the moves 7.19 % of the samples before,
//   7.20 % after (the move's own 1.41 % to 0.82 %, the table's 0.57 %).
//   Five rounds in turn: pyramid/100 25.7 ms before, 25.7 with the marks'
//   first line asked for, 27.4 with their first three.
// - The motion check asking for the rectangles of the partners sixteen
//   on: 17 M more instructions in steps 150 to 159 and the check's share
//   of the samples 6.2 % against 6.3 %. Asking ahead for neither the
//   marks nor the rectangles moved the check's share.
//
// Tried and dropped: the rows' eight passes taken together in one sweep,
// over blocks of L rows, pass k of a block run after pass k-1 of the next
// one, so that the rows would stream in once a step, with L one more than
// the largest distance in the island's order between two rows that share
// a body an impulse moves (a body with no mass and no inertia left out,
// its state checked after the sweep to be as it was, else the rows taken
// again from the pairs and the plain passes run). It never ran: the walk
// takes a body's pairs at both ends of the order. In the 100-row pyramid,
// steps 100 to 600, the largest distance is the island's row count less
// 0 to 130 (19,971 to 28,391 rows); at step 300 (27,112 rows) 4,166 of the
// 5,050 boxes have two rows more than 400 away and about 1,000 more than
// 20,000. The pour's island (926 to 2,329 rows) and pyramid/20's (270 to
// 326) are alike. Nor would any lag do in this order: pass k+1 of a row
// may run once pass k has done the last row of either of its bodies and of
// every row before it sharing one, and at step 300 that is the whole pass
// for the first rows and so for all after them (44 rows wait for the
// pass's very last row, 18,746 for all but its last 100). In order, 82 %
// of the rows share a body with the row before (22,324 of 27,112 at step
// 300), 60 % with the one before that. Timed on a copy of the rows
// (rdtsc ticks a row, steps 50 to 600): the plain passes 51-58, the
// island's two halves taken in turn, row r with row r + n/2 (whose bodies
// are nearly all other ones; the wrong order, as a bound on any order of
// rows two at a time) 42-56, the even rows then the odd 49-59: an order of
// rows two at a time could take at most about a fifth off the passes, 15 %
// of the run's samples (perf). Also dropped: each row's states taken from
// the last row's when it shares a body with it, the array still written
// each row (GCC kept the two copies on the stack and picked one by a
// conditional move of a pointer, so each still went through a store and a
// load). Three rounds in turn, CPU ms (the ratio the median of the
// rounds' own):
//   scene          before         after          Box2D
//   pyramid/100    25.8  (1.16)   27.3  (1.21)   21.5-28.6
// The hashes stayed as they were. Nor a pair's rows in a run solved on
// two local states, loaded before the run and stored after it (the same
// bits, on the copy): 61-75 ticks a row against 51-58, the test of
// whether the next row is the same pair's missed often.
//
// Then a contact pair's counts (a byte each) in the tail of the constraint
// base's first line, where the compiler places them in its padding (they
// had been in the slot's last line, after the second contact): a pair
// with one contact or none is set up from its first three lines, the
// island's setup asking for the last one a round ahead only when the
// count in the first says two. Which contacts made rows is kept from the
// setup beside the solve order, so taking the impulses back reads and
// writes only those contacts' impulses (the first contact's in the slot's
// second line; it had read the counts and every contact's flags, three
// lines a pair). And the island walk takes a constraint of two bodies by
// its bodies' stamps alone, neither writing its stamp nor asking for its
// line (its setup asks for it anyway): only a constraint with no body
// across is stamped. Callgrind with a last level of 512 KB (no prefetch
// counted), steps 150 to 164 of the 100-row pyramid: 1,666.6 M to
// 1,666.4 M instructions, L1 data read misses 14.95 M to 13.82 M, write
// misses 4.30 M to 3.84 M, 512-KB read misses 11.90 M to 10.74 M, write
// misses 3.46 M to 2.99 M (taking the impulses back 0.98 M and 0.29 M to
// 0.35 M and 0.35 M). CPU ms, medians of five runs taken in turn with the
// program before on one pinned core (the ratio the median of the rounds'
// own; the 100-row pyramid's ratio lower in four of the five rounds;
// pyramid/20 and the pour ten more rounds of their own):
//   scene          before         after          Box2D
//   pyramid/100    23.6  (1.08)   22.9  (1.03)   20.6-23.7
//   pyramid/20     0.110          0.106          0.29-0.36
//   pour           1.074          1.069          1.60-1.93
// Four more rounds of the 100-row pyramid at a lower load: 21.9 (1.05)
// before, 22.0 (1.04) after, Box2D 20.5-21.7; and four of the program with
// the first two changes against all three: 24.7 (1.08) and 23.9 (1.10).
// The gain in time is about what the load moves one run by; the counts
// show it. The "state" hash of every scene stays as it was (pyramid/20
// 3138347808, pyramid/100 2758328045, pour 3886385056).
//
// Tried: the hash grid keeping a pair whose entries stop sharing a cell
// while not colliding (marked resting in both marks, passed by the motion
// check, woken when the two share a cell again; an entry leaving the grid
// or holding more than a cap of them ended its resting ones). Over the 600
// steps of the 100-row pyramid 5.54 M pairs came to rest; with a cap of 16
// nearly all were ended again (new pairs 5.56 M either way), with a cap of
// 256 78 % were woken (new pairs 1.32 M). But every walk over a partner
// list walks the resting ones too: callgrind, steps 150 to 164, the motion
// check 53 M to 94 M instructions, the lookup fill 8.2 M to 12.2 M, the
// whole 1,657.2 M to 1,664.8 M (the same with a cap of 1024); CPU ms with
// the cap of 16, five rounds taken in turn: 22.9 (1.07) before, 24.2
// (1.10) after, Box2D 20.8-23.2. Dropped; it would want the resting
// records out of the walked part of the list, which costs the swaps it saves.
// Kept: the few records of a cell's ended pairs sorted by insertion
// (std::sort past 16; the places are distinct, so the order is the same)
// and the pair free list's take inline: 1,657.2 M to 1,655.7 M. CPU ms,
// medians of five runs taken in turn with the program before on one pinned
// core (the ratio the median of the rounds' own), the load high:
//   scene          before         after          Box2D
//   pyramid/100    24.9  (1.09)   24.4  (1.09)   20.6-25.2
//   pyramid/20     0.0870         0.0865         0.29-0.30
//   pour           0.936          0.903          1.58
// Within the load's noise; the broad-phase bench as it was. The "state"
// hashes stay as they were.
//
// Then an island's setup asking for a pair's first three lines eight pairs
// ahead (four before) and for the bodies of the pair two on (the next one
// before): the walk no longer reads a pair's lines, and perf had 85 % of
// the setup's own samples on its asks of the pair four ahead and of the
// next pair's bodies, waiting for free fill slots. Perf of the 100-row
// pyramid, one run each, the setup with the pairs' setup: 9.55 % of the
// samples before (10.2 % in another run), 9.86 % after; also tried, 9.28 %
// with the three lines asked for again twelve ahead into the outer levels
// only (prefetcht2) and 10.52 % sixteen ahead with the bodies two on, and
// neither faster in five rounds in turn (the first 24.4 ms against 24.9
// before, ratio 1.13 against 1.11). CPU ms, medians of two sets of five
// runs taken in turn with the program before on one pinned core (the ratio
// the median of the rounds' own; the first set the 100-row pyramid alone,
// its ratio lower in three of the five rounds; the second, with the pour
// and pyramid/20, faster in three):
//   scene          before         after          Box2D
//   pyramid/100    24.9  (1.11)   24.5  (1.08)   21.2-29.5
//   pyramid/100    23.9  (1.06)   23.1  (1.05)   20.3-25.0
//   pyramid/20     0.102          0.093
//   pour           0.997          0.906          1.53-1.96
// The gain is below what the load moves one run by. The "state" hash of
// every scene stays as it was (pyramid/20 3138347808, pyramid/100
// 2758328045, pour 3886385056).
// Tried and dropped: no ask for a body of the pair two on that is one of
// this pair's two (in the cache already): four rounds in turn with the
// above, pyramid/100 24.4 (1.03) before, 25.3 (1.06) after, Box2D
// 22.5-24.6, faster in two of the four.
//
// Then the hash grid's motion check noting the changed partners' places in
// a plain array that only ever grows, read before any callback (the walk
// had pushed its flips onto a vector, whose calls kept the query and the
// pointers on the stack), and a cell's ended pairs asking, once each
// partner's last record has come, for the record of that record's other
// side, which the unlink tells where its mirror went. Callgrind, steps 150
// to 159 of the 100-row pyramid (512-KB last level): 1,090.3 M to 1,088.7 M
// instructions with the first, L1 data misses 11.63 M either way (the
// second is a prefetch, in no count). Perf, the 100-row pyramid, one run
// of each: the broad phase 16.5 % of the samples before, 16.4 % after
// (the record drops 1.52 % to 1.13 %, the ended pairs' own 1.42 % to
// 1.72 %, the motion check 6.11 % to 5.77 %). CPU ms, medians of five
// runs taken in turn with the program before on one pinned core (the
// ratio the median of the rounds' own; load 6-8):
//   scene          before         after          Box2D
//   pyramid/100    24.6  (1.08)   24.5  (1.12)   20.9-23.8
//   pyramid/20     0.092 (0.31)   0.091 (0.31)   0.29-0.36
//   pour           0.957 (0.60)   0.945 (0.60)   1.57-1.92
// The 100-row pyramid ran faster in two of the five rounds: within what
// the load moves one run by. The "state" hash of every scene stays as it
// was (pyramid/20 3138347808, pyramid/100 2758328045, pour 3886385056).
// Tried and dropped, each bit-identical: a pair's count and flags in 8
// bytes and the space's object in pages of its own (so that eight pairs'
// counts share a line, not four): callgrind, steps 150 to 159, L1 data
// misses 11.63 M to 11.77 M, 512-KB misses 9.07 M to 9.15 M, the cell
// walks' own as they were (the pairs a cell's walk counts up or down are
// seldom next to each other in the pages). And the motion check asking
// for a flip's slot entry as the walk finds it, again: perf samples of
// the check 4,604 to 4,300 in one pair of runs, 4,485 to 4,641 in
// another. Nor the bin walks asking for each mate's slot entry as they
// gather it (the new pairs' loop had waited on it for where the mates'
// lists end): the pair making and ending 7.72 % of the samples to 7.44 %
// in one pair of runs, 7.50 % to 7.69 % in another. Not tried: keeping a non-colliding pair's records when its
// entries stop sharing a cell, even in a tail of the list the motion check
// does not walk. Such a pair carries nothing (no flag, no object) that a
// new one would not have, so what it saves is the free list's take and
// the pushes; moving a record to the tail and back out costs a swap in
// both lists each way, each swap telling a third entry where its record
// went, where an unlink costs two such and a new pair none.
//
// Tried and dropped, each bit-identical (the "state" hash of every scene
// as it was):
// - An island's rows kept in two arrays: what the passes only read (the
//   normal, the lever arms, the masses, bias and bounce and the two body
//   slots, 48 bytes a row) apart from what they write, the three impulses
//   with the friction beside them (16 bytes at the same index), so that a
//   quarter of the lines a pass streams go back dirty instead of all of
//   them (the 100-row pyramid's island holds 20,000 to 28,000 rows, 1.3 to
//   1.8 MB). Callgrind with a last level of 512 KB (no prefetch counted),
//   steps 150 to 159 of the 100-row pyramid: 1,090.3 M to 1,095.1 M
//   instructions (the rows' solve 336.0 M to 339.6 M), L1 data read misses
//   9.10 M to 8.94 M (the rows' solve 2.65 M to 2.48 M, taking the
//   impulses back 230 K to 57 K), 512-KB read misses 7.10 M to 6.93 M.
//   CPU ms of the server's 100-row pyramid, runs taken in turn with the
//   program before on one pinned core: medians of five rounds 29.1 (1.23)
//   before and 27.2 (1.08) after, Box2D 21.9-28.7; of five more 25.2
//   (1.06) and 26.2 (1.18), Box2D 21.3-26.4; of twelve of the server's
//   alone 24.2 and 24.1 (faster in seven). Pyramid/20 0.117 and 0.113, the
//   pour 1.29 and 1.27 (seven rounds). No gain beyond what the load moves
//   a run by: perf has most of the passes' samples on the arithmetic that
//   carries the body states from row to row (82 % of the rows share a
//   body with the row before), few on the rows' loads.
// - With it, a contact pair in three lines instead of four and a pair with
//   one contact set up from two (the island's setup asking for two lines
//   eight pairs ahead and the third two ahead when the count says two):
//   the contact without its lever arms (setup, the rows and the pair's
//   solve each making them again from the contact's points in the bodies,
//   the same operations) nor its depth (never read), the offset from A to
//   B made again where the cache's callback and the validation need it,
//   the first contact and the axis then filling the slot's second line.
//   Callgrind, steps 150 to 159: L1 data write misses 2.53 M to 2.11 M,
//   512-KB write misses 1.97 M to 1.55 M, but 1,095.1 M to 1,130.7 M
//   instructions: the setup's loop kept the lever arms on the stack around
//   the contact reports' calls (its scalar loads and stores 62 to 118 in
//   the function) and the rows made them again (append_rows 15.9 M to
//   22.3 M); with the reports in a cold function of their own, 1,124.3 M.
//   Perf against the program before, one run each, in samples of the
//   bench's untimed contact count: the island's setup 0.45 to 0.53, a
//   pair's setup 0.41 to 0.39, append_rows 0.09 to 0.15 (the rows' solve
//   1.40 to 1.25). Six rounds in turn against the rows alone swung 24 to
//   33 ms in either program with the load.
// - The rows' body states taken and stored back with each body asked for
//   eight ahead (the island's setup has pushed most of them out): in no
//   count, and not timed apart.
//
// Then the rectangle pair's four face overlaps folded through the one lane
// that stands for all of them (the least depth and the first lane that has
// it, as the other pairs' vector paths find it), that lane's fold made by
// masks instead of branches: in the falling pile which of an axis' two ends
// is nearer changes from pair to pair, and the fold's branches had missed
// about two times in five. With it, the rectangle pair's supports: both
// local directions in one group of four lanes, as the capsule pair's are,
// the support corners found inline (RectangleShape2DSW's, out of line,
// had been called twice a test) and the supports paired inline instead of
// through the table's call; and a pair's setup placing its two shapes by
// an inline product of the body's and the slot's transforms, the
// operator's products and sums in four lanes (it had called Matrix32's
// operator* twice a pair, which copies and calls operator*=). Callgrind
// with branches simulated, steps 150 to 159 of the 100-row pyramid:
// 1,086.2 M to 1,052.9 M instructions, mispredicted branches 4.22 M to
// 2.91 M (a pair's setup with all it calls 452.6 M to 419.3 M and 2.32 M
// to 1.01 M; the rectangle pair 247.0 M to 223.1 M and 1.59 M to 0.72 M);
// pyramid/20's whole run 439.9 M to 429.3 M; the pour's whole program
// 3,959.0 M to 3,919.0 M. CPU ms, medians of nine runs taken in turn with
// the program before on one pinned core (the ratio the median of the
// rounds' own; the server's 100-row pyramid ran faster in six of the nine
// rounds, pyramid/20 in seven, the pour in all nine):
//   scene          before         after          Box2D
//   pyramid/100    19.5  (0.941)  18.9  (0.935)  19.7-21.2
//   pyramid/20     0.0860 (0.30)  0.0844 (0.29)  0.289-0.336
//   pour           0.877 (0.57)   0.856 (0.55)   1.53-1.57
// Of the medians, pyramid/100 went from 0.954 of Box2D's to 0.930. The
// "state" hash of every scene stays as it was (pyramid/20 3138347808,
// pyramid/100 2758328045, pour 3886385056). On the way, the fold by masks
// over all four lanes in order (no least lane first): 1,099.5 M
// instructions (13 M more than before, four rounds of selects), 3.27 M
// mispredicted branches; nine rounds in turn, pyramid/100 19.9 before and
// 19.6 after (faster in seven).
// Tried and dropped, bit-identical: the rectangle's support corners picked
// by selects from both faces' tests, both corners' points always made and
// the count telling how many are (the pairing still goes by the count):
// steps 150 to 159, 1,052.9 M to 1,055.9 M instructions, mispredicted
// branches 2.91 M to 3.05 M.
//
// Then two rectangles standing still without margins taken from the
// separator's entry straight to their pair function (the one the table
// holds for them, so the same bits), without the table's kinds, the
// empty-polygon and exchange tests and the call through a pointer; the
// rest of the entry moved out of line, so that this path saves three
// registers instead of six. Instructions a box-box call spends before its
// pair function starts, the sat bench's BM_Sat/pair:1: 106 to 64 (the
// pair function's own 522.9 unchanged). Callgrind, steps 150 to 159 of
// the 100-row pyramid: 1,052.9 M to 1,037.6 M instructions. CPU ms,
// medians of seven runs taken in turn with the program before on one
// pinned core (the ratio the median of the rounds' own; the new program
// faster in all seven rounds):
//   scene          before         after          Box2D
//   pyramid/100    18.40 (0.916)  17.64 (0.873)  19.3-20.2
//   pyramid/20     0.0852         0.0842         (one run each)
//   pour           0.881          0.864          (one run each)
// The "state" hash of every scene stays as it was (pyramid/20 3138347808,
// pyramid/100 2758328045, pour 3886385056). On the way, the direct path
// inside the entry with the rest of it inline: 106 to 92 instructions
// before the pair function (the six registers still saved). Tried and
// dropped: the pair function made inline into the direct path as well
// (a second copy of it): 64 to 60 instructions a call, not worth the copy.
//
// Then a contact pair's setup taking two boxes standing still straight to
// the rectangle pair's own entry (the placements' finiteness test, then the
// pair function the table holds for them), past the circle pairs' direct
// paths with their two type calls, the solver's entry and the separator's
// tests of types, motions and margins: about 100 instructions fewer a pair
// setup (35,700 setups a step in steps 150 to 159). Callgrind with branches
// simulated, steps 150 to 159 of the 100-row pyramid: 1,042.7 M to
// 1,006.2 M instructions, mispredicted branches 3.11 M to 2.87 M. CPU ms,
// medians of nine runs taken in turn with the program before on one pinned
// core (load 10-17; the ratio the median of the rounds' own; the 100-row
// pyramid ran faster in five of the nine rounds, pyramid/20 in seven, the
// pour in six):
//   scene          before         after          Box2D
//   pyramid/100    19.28 (0.934)  18.98 (0.932)  20.2-22.2
//   pyramid/20     0.0850         0.0837
//   pour           0.888          0.877
// Six more rounds at a higher load (Box2D 20.3-22.4): pyramid/100 20.79
// (0.981) before and 20.52 (0.934) after, the ratio lower in five of the
// six; the pour 0.917 and 0.889; pyramid/20 0.0949 and 0.0849. The gain
// is below what the load moves one run by; the counts show it.
// The "state" hash of every scene stays as it was (pyramid/20 3138347808,
// pyramid/100 2758328045, pour 3886385056).
// Tried and dropped, each bit-identical:
// - The island walk's test of whether the body across is walking (its
//   depth below the top, its frame's body and serial) as one value, without
//   a branch each (frame 0 read in place of a depth past the top): the
//   walk's own instructions 22.4 M to 30.4 M, its mispredicted branches
//   358 K to 318 K (steps 150 to 159), the whole 1,006.2 M to 1,014.9 M.
// - The contact solve's contact and states said not to overlap
//   (__restrict): the same code; what it reads again after a store is
//   what sixteen registers cannot hold, not what might overlap.
// - The hash grid's motion check taking a list's last one to seven
//   partners as the eight that end it, the ones already taken masked off
//   (no scalar walk, whose count and comparisons follow no pattern): its
//   mispredicted branches 453 K to 341 K, its instructions 53.4 M to
//   53.8 M (steps 150 to 159). Nine rounds in turn against the program
//   with the change above: pyramid/100 19.46 (0.924) before, 19.62
//   (0.950) after, faster in five of the nine; the pour 0.903 and 0.883
//   (faster in seven); pyramid/20 0.0849 and 0.0841.
// - The contact solve's negations taken from the contact instead of from
//   the velocities and impulses (w * (-r.y) for (-w) * r.y, v - j * m for
//   v + (-j) * m, (-r.x) * j.y in the cross of -j, (-f) * a for -(f * a),
//   each the same bits), so that the path from one row's velocities to the
//   next's has no negation on it: the same 178 instructions a row, three
//   of the eight negations left, off that path. Perf, one run each: the
//   rows' solve 9,973 samples before, 9,908 after. Nine rounds in turn
//   against the program with the change above: pyramid/100 19.92 (0.929)
//   before, 20.52 (0.935) after, faster in five of the nine; the pour
//   0.919 and 0.888; pyramid/20 0.0850 and 0.0841. The rows' passes wait
//   on more than these few cycles a row.

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#ifdef VARLO_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

const float PSB_PIXELS_PER_METRE = 32.0f; // a box of 1 m is 32 px
const float PSB_GRAVITY = 9.8f; // metres per second squared, in both engines
const float PSB_FRICTION = 0.6f;
const float PSB_BOX_HALF = 0.5f;
const float PSB_CIRCLE_RADIUS = 0.25f;
const int PSB_POUR_COUNT = 1000;
const int PSB_POUR_PER_STEP = 4;

struct PsbBody {
	bool is_static = false;
	bool circle = false;
	Vector2 half; // half extents, or (radius, radius)
	Vector2 pos; // metres, y up
};

// The pyramid: rows of touching boxes, each row one box shorter, on a
// ground box whose top is y = 0.
std::vector<PsbBody> psb_pyramid(int p_base) {
	std::vector<PsbBody> bodies;
	const float a = PSB_BOX_HALF;
	bodies.push_back({ true, false, Vector2(p_base * a + 10, a), Vector2(0, -a) });
	for (int row = 0; row < p_base; row++) {
		int count = p_base - row;
		for (int i = 0; i < count; i++) {
			float x = (float(i) - float(count - 1) * 0.5f) * 2 * a;
			float y = a + row * 2 * a;
			bodies.push_back({ false, false, Vector2(a, a), Vector2(x, y) });
		}
	}
	return bodies;
}

// The box the circles are poured into: a floor and two walls.
std::vector<PsbBody> psb_container() {
	return {
		{ true, false, Vector2(10.5f, 0.5f), Vector2(0, -0.5f) },
		{ true, false, Vector2(0.5f, 15), Vector2(-10.5f, 14.5f) },
		{ true, false, Vector2(0.5f, 15), Vector2(10.5f, 14.5f) },
	};
}

// The circles poured in at step p_step (none once all are in): a row high
// above the floor, shifted a little each step so the pile spreads.
std::vector<PsbBody> psb_pour(int p_step) {
	std::vector<PsbBody> out;
	if ((p_step + 1) * PSB_POUR_PER_STEP > PSB_POUR_COUNT)
		return out;
	float shift = 0.3f * std::sin(0.37f * float(p_step));
	for (int i = 0; i < PSB_POUR_PER_STEP; i++) {
		float x = -3.0f + 2.0f * float(i) + shift;
		out.push_back({ false, true, Vector2(PSB_CIRCLE_RADIUS, PSB_CIRCLE_RADIUS), Vector2(x, 25) });
	}
	return out;
}

// How far below y = 0 a body reaches at height p_y turned by p_angle.
float psb_depth(const PsbBody &p_body, float p_y, float p_angle) {
	if (p_body.circle)
		return -(p_y - p_body.half.x);
	float c = std::fabs(std::cos(p_angle)), s = std::fabs(std::sin(p_angle));
	return -(p_y - (p_body.half.x * s + p_body.half.y * c));
}

// ---- the software server --------------------------------------------------

class PsbServer : public Physics2DServerSW {
public:
	Body2DSW *body(RID p_rid) { return body_owner.get(p_rid); }
};

struct PsbServerScene {
	Globals *globals = nullptr;
	PsbServer *ps = nullptr;
	RID space, circle;
	std::vector<RID> bodies;

	explicit PsbServerScene(int p_cell_size) {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		if (p_cell_size > 0)
			Globals::get_singleton()->set("physics_2d/cell_size", p_cell_size);
		ps = memnew(PsbServer);
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, PSB_GRAVITY * PSB_PIXELS_PER_METRE);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		// The damping and tolerances a game's space gets from its World2D.
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.1);
		ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, 1.0);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_TRESHOLD, 2.0);
		ps->space_set_param(space, Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS, 0.2);
		circle = ps->shape_create(Physics2DServer::SHAPE_CIRCLE);
		ps->shape_set_data(circle, PSB_CIRCLE_RADIUS * PSB_PIXELS_PER_METRE);
	}

	void add(const PsbBody &p_body) {
		RID shape = p_body.circle ? circle : box_shape(p_body.half);
		RID b = ps->body_create(p_body.is_static ? Physics2DServer::BODY_MODE_STATIC : Physics2DServer::BODY_MODE_RIGID, false);
		ps->body_add_shape(b, shape, Matrix32());
		ps->body_set_param(b, Physics2DServer::BODY_PARAM_FRICTION, PSB_FRICTION);
		ps->body_set_state(b, Physics2DServer::BODY_STATE_CAN_SLEEP, true); // as a RigidBody2D's
		Matrix32 xform;
		xform.elements[2] = Vector2(p_body.pos.x, -p_body.pos.y) * PSB_PIXELS_PER_METRE;
		ps->body_set_state(b, Physics2DServer::BODY_STATE_TRANSFORM, xform);
		ps->body_set_space(b, space);
		bodies.push_back(b);
	}

	void step() { ps->step(1.0f / 60); }

	// Contact points and touching pairs of the last step, each pair once
	// (from its first body).
	void count_contacts(int64_t &r_points, int64_t &r_pairs) {
		for (RID rid : bodies) {
			const Body2DSW::IslandLinkList &links = ps->body(rid)->get_island_links();
			for (size_t i = 0; i < links.size(); i++) {
				if (links[i].pos() != 0)
					continue;
				const BodyPair2DSW *pair = dynamic_cast<const BodyPair2DSW *>(links[i].constraint);
				if (pair && pair->get_contact_count() > 0) {
					r_points += pair->get_contact_count();
					r_pairs++;
				}
			}
		}
	}

	// Metres, y up.
	float height(int p_index) {
		Matrix32 xform = ps->body_get_state(bodies[p_index], Physics2DServer::BODY_STATE_TRANSFORM);
		return -xform.get_origin().y / PSB_PIXELS_PER_METRE;
	}

	int awake() {
		int count = 0;
		for (RID rid : bodies)
			count += ps->body_get_mode(rid) != Physics2DServer::BODY_MODE_STATIC && !bool(ps->body_get_state(rid, Physics2DServer::BODY_STATE_SLEEPING));
		return count;
	}

	// Metres per second.
	float fastest() {
		float top = 0;
		for (RID rid : bodies)
			top = MAX(top, Vector2(ps->body_get_state(rid, Physics2DServer::BODY_STATE_LINEAR_VELOCITY)).length() / PSB_PIXELS_PER_METRE);
		return top;
	}

	// The lowest point of any moving body, in metres below the ground's top
	// (y = 0): its corners for a box, its bottom for a circle.
	// FNV-1a over every body's transform, velocities and biased velocities,
	// in the order they were added, as 32 bits (exact in a counter): a
	// change that keeps the scene's results keeps this to the bit.
	double state_hash() {
		uint32_t h = 2166136261u;
		for (RID rid : bodies) {
			const Body2DSW *b = ps->body(rid);
			const Matrix32 &xf = b->get_transform();
			const Vector2 v = b->get_linear_velocity(), bv = b->get_biased_linear_velocity();
			const float words[] = { xf.elements[0].x, xf.elements[0].y, xf.elements[1].x, xf.elements[1].y, xf.elements[2].x, xf.elements[2].y,
				v.x, v.y, b->get_angular_velocity(), bv.x, bv.y, b->get_biased_angular_velocity() };
			const unsigned char *bytes = reinterpret_cast<const unsigned char *>(words);
			for (size_t i = 0; i < sizeof(words); i++)
				h = (h ^ bytes[i]) * 16777619u;
		}
		return double(h);
	}

	float sink(const std::vector<PsbBody> &p_bodies) {
		float deepest = 0;
		for (size_t i = 0; i < bodies.size(); i++) {
			if (p_bodies[i].is_static)
				continue;
			Matrix32 xform = ps->body_get_state(bodies[i], Physics2DServer::BODY_STATE_TRANSFORM);
			deepest = MAX(deepest, psb_depth(p_bodies[i], -xform.get_origin().y / PSB_PIXELS_PER_METRE, -xform.get_rotation()));
		}
		return deepest;
	}

	~PsbServerScene() {
		for (RID b : bodies)
			ps->free(b);
		for (const std::pair<Vector2, RID> &s : box_shapes)
			ps->free(s.second);
		ps->free(circle);
		ps->free(space);
		ps->finish();
		memdelete(ps);
		BroadPhase2DSW::create_func = nullptr;
		if (globals)
			memdelete(globals);
		else
			Globals::get_singleton()->set("physics_2d/cell_size", 128);
	}

private:
	// One shape per box size; the scenes have only a few.
	std::vector<std::pair<Vector2, RID>> box_shapes;

	RID box_shape(const Vector2 &p_half) {
		for (const std::pair<Vector2, RID> &s : box_shapes) {
			if (s.first == p_half)
				return s.second;
		}
		RID shape = ps->shape_create(Physics2DServer::SHAPE_RECTANGLE);
		ps->shape_set_data(shape, p_half * PSB_PIXELS_PER_METRE);
		box_shapes.push_back({ p_half, shape });
		return shape;
	}
};

// The server's scenes also report their end state's hash ("state").
inline void psb_report_state(benchmark::State &state, PsbServerScene &p_scene) {
	state.counters["state"] = p_scene.state_hash();
}
template <class Scene>
inline void psb_report_state(benchmark::State &, Scene &) {}

// Under callgrind (--instr-atstart=no --collect-atstart=no), PSB_WINDOW=A:B
// counts the steps A to B-1 only, and the run ends there: the collapse of
// the 100-row pyramid in instructions, without the thousands of steps
// before it at the simulator's pace. Natively the requests do nothing.
struct PsbWindow {
	int from = -1, to = -1;
	PsbWindow() {
		const char *w = std::getenv("PSB_WINDOW");
		if (w && std::sscanf(w, "%d:%d", &from, &to) != 2)
			from = to = -1;
	}
	// Before step p_step; false when the run is to end.
	bool before(int64_t p_step) const {
		if (p_step == from)
			CALLGRIND_START_INSTRUMENTATION;
		if (p_step == to) {
			CALLGRIND_STOP_INSTRUMENTATION;
			return false;
		}
		if (p_step >= from && from >= 0)
			CALLGRIND_TOGGLE_COLLECT;
		return true;
	}
	void after(int64_t p_step) const {
		if (p_step >= from && from >= 0)
			CALLGRIND_TOGGLE_COLLECT;
	}
};

// The two scenes run the same way on either engine: each iteration is one
// step, the contact count is taken outside the timing.
template <class Scene>
void psb_run_pyramid(benchmark::State &state, Scene &p_scene) {
	std::vector<PsbBody> bodies = psb_pyramid(int(state.range(0)));
	for (const PsbBody &b : bodies)
		p_scene.add(b);
	const int top = int(bodies.size()) - 1;
	const float top_start = p_scene.height(top);
	int64_t points = 0, pairs = 0, steps = 0;
	const PsbWindow window;
	for (auto _ : state) {
		if (!window.before(steps)) {
			state.SkipWithError("the counted window is over");
			break;
		}
		p_scene.step();
		window.after(steps);
		state.PauseTiming();
		p_scene.count_contacts(points, pairs);
		steps++;
		state.ResumeTiming();
	}
	state.counters["points"] = double(points) / double(steps);
	state.counters["pairs"] = double(pairs) / double(steps);
	state.counters["top_drop"] = top_start - p_scene.height(top);
	state.counters["awake"] = p_scene.awake();
	state.counters["fastest"] = p_scene.fastest();
	state.counters["sink"] = p_scene.sink(bodies);
	psb_report_state(state, p_scene);
}

template <class Scene>
void psb_run_pour(benchmark::State &state, Scene &p_scene) {
	std::vector<PsbBody> bodies = psb_container();
	for (const PsbBody &b : bodies)
		p_scene.add(b);
	int64_t points = 0, pairs = 0, steps = 0;
	for (auto _ : state) {
		for (const PsbBody &b : psb_pour(int(steps))) {
			p_scene.add(b);
			bodies.push_back(b);
		}
		p_scene.step();
		state.PauseTiming();
		p_scene.count_contacts(points, pairs);
		steps++;
		state.ResumeTiming();
	}
	state.counters["points"] = double(points) / double(steps);
	state.counters["pairs"] = double(pairs) / double(steps);
	state.counters["awake"] = p_scene.awake();
	state.counters["fastest"] = p_scene.fastest();
	state.counters["sink"] = p_scene.sink(bodies);
	psb_report_state(state, p_scene);
}

void BM_ServerPyramid(benchmark::State &state) {
	PsbServerScene scene(int(state.range(1)));
	psb_run_pyramid(state, scene);
}
BENCHMARK(BM_ServerPyramid)->Args({ 20, 0 })->Args({ 100, 0 })->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_ServerPour(benchmark::State &state) {
	PsbServerScene scene(int(state.range(0)));
	psb_run_pour(state, scene);
}
BENCHMARK(BM_ServerPour)->Arg(0)->Iterations(600)->Unit(benchmark::kMillisecond);

// ---- Box2D ----------------------------------------------------------------

#ifdef VARLO_HAVE_BOX2D

struct PsbBox2DScene {
	b2World world{ b2Vec2(0, -PSB_GRAVITY) };
	std::vector<b2Body *> bodies;

	PsbBox2DScene() { world.SetAllowSleeping(true); } // Box2D's default, said out loud

	void add(const PsbBody &p_body) {
		b2BodyDef def;
		def.type = p_body.is_static ? b2_staticBody : b2_dynamicBody;
		def.position.Set(p_body.pos.x, p_body.pos.y);
		b2Body *body = world.CreateBody(&def);
		b2PolygonShape box;
		b2CircleShape circle;
		b2FixtureDef fixture;
		if (p_body.circle) {
			circle.m_radius = p_body.half.x;
			fixture.shape = &circle;
		} else {
			box.SetAsBox(p_body.half.x, p_body.half.y);
			fixture.shape = &box;
		}
		fixture.density = 1;
		fixture.friction = PSB_FRICTION;
		body->CreateFixture(&fixture);
		bodies.push_back(body);
	}

	void step() { world.Step(1.0f / 60, 8, 3); }

	float height(int p_index) { return bodies[p_index]->GetPosition().y; }

	int awake() {
		int count = 0;
		for (b2Body *b : bodies)
			count += b->GetType() != b2_staticBody && b->IsAwake();
		return count;
	}

	float fastest() {
		float top = 0;
		for (b2Body *b : bodies)
			top = MAX(top, b->GetLinearVelocity().Length());
		return top;
	}

	float sink(const std::vector<PsbBody> &p_bodies) {
		float deepest = 0;
		for (size_t i = 0; i < bodies.size(); i++) {
			if (!p_bodies[i].is_static)
				deepest = MAX(deepest, psb_depth(p_bodies[i], bodies[i]->GetPosition().y, bodies[i]->GetAngle()));
		}
		return deepest;
	}

	void count_contacts(int64_t &r_points, int64_t &r_pairs) {
		for (b2Contact *c = world.GetContactList(); c; c = c->GetNext()) {
			if (!c->IsTouching())
				continue;
			r_points += c->GetManifold()->pointCount;
			r_pairs++;
		}
	}
};

void BM_Box2DPyramid(benchmark::State &state) {
	PsbBox2DScene scene;
	psb_run_pyramid(state, scene);
}
BENCHMARK(BM_Box2DPyramid)->Arg(20)->Arg(100)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_Box2DPour(benchmark::State &state) {
	PsbBox2DScene scene;
	psb_run_pour(state, scene);
}
BENCHMARK(BM_Box2DPour)->Iterations(600)->Unit(benchmark::kMillisecond);

#endif // VARLO_HAVE_BOX2D

} // namespace
