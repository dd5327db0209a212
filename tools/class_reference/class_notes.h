/*************************************************************************/
/*  class_notes.h                                                        */
/*************************************************************************/
#ifndef VARLO_TOOLS_CLASS_REFERENCE_CLASS_NOTES_H
#define VARLO_TOOLS_CLASS_REFERENCE_CLASS_NOTES_H

// The short descriptions of the classes a game uses most, written for the
// class reference: what the class is for and how a script meets it. Every
// other class has only what the registry says of it. Private to
// class_reference.cpp.

#include "core/ustring.h"

// Pairs a class name with hand-written prose and looks the prose up by name. The records sit in
// one constant table that is filled at compile time, and class_description walks it from the top,
// comparing names until one is equal, then hands back that record's text as a String. Nothing is
// registered or changed at run time, so no call has to come before a lookup. Both fields are plain
// pointers to string literals, which live as long as the program and are never freed. The texts
// carry their own Markdown, such as backticks, and one holds blank lines and a numbered list.
struct ClassNote {
	// The lookup key, compared with the whole name asked for, so it must be spelled exactly as the
	// caller spells the class. Names that extend one another are separate records: "RayCast" and
	// "RayCast2D" each need their own. The table's rows fill the fields by position, name first;
	// since both fields have the same type, a row with the two swapped would still compile, and
	// its class would simply no longer be found.
	const char *cls; // as scripts name it
	// The prose itself, as UTF-8 bytes, with quotes escaped for C++ and line breaks written as \n.
	// A long text may be split over several adjacent literals, as HTTPClient's is: the compiler
	// joins them with nothing in between, so each piece has to bring its own \n or space. The
	// wording is also tied to the tests: the generator's output must equal docs/classes.md
	// exactly, so an edit that reaches the output needs that file regenerated, and the Node2D
	// section is expected to go on with "A 2D node with a position" after its "Made with" line.
	const char *text;
};

// clang-format off
static const ClassNote class_notes[] = {
	{ "Node", "The base of everything in a scene tree. A node has a name, a parent and children; `get_node(\"Path/To/Child\")` finds another by its path. Once in the tree it gets `_enter_tree`, then `_ready` (after its children), `_process(delta)` every frame and `_fixed_process(delta)` every physics step while those are turned on (`set_process(true)`, `set_fixed_process(true)`), `_input(event)` while `set_process_input(true)`, and `_exit_tree` when it leaves. Nodes are not counted references: one in no tree lives until `free()`; `queue_free()` frees it at the end of the frame." },
	{ "Node2D", "A 2D node with a position, a rotation and a scale, all relative to its parent (`set_pos`, `set_rot`, `set_scale`); what it draws or holds moves with it. Draw in `_draw()` with the `draw_*` methods of CanvasItem, and ask for a new drawing with `update()`." },
	{ "CanvasItem", "The base of everything drawn in 2D, nodes and controls alike: visibility (`show`, `hide`), opacity, the `_draw()` callback and its `draw_*` methods, and the position of the mouse in its space." },
	{ "Spatial", "A 3D node with a transform relative to its parent (`set_translation`, `set_rotation`, `set_scale`, or the whole `Transform`); the base of cameras, lights, meshes and bodies in 3D." },
	{ "Control", "The base of the GUI widgets: a rectangle (`set_pos`, `set_size`) placed by margins and anchors inside its parent, with the theme it draws with, keyboard focus (`grab_focus`), tooltips and the `_input_event(event)` callback for the events inside it. Containers lay out the controls below them." },
	{ "Label", "A control that shows text in the theme's font (`set_text`), aligned, optionally wrapped at its width and cut to its first characters (`set_visible_characters`, `set_percent_visible`)." },
	{ "Button", "A control with a text and an icon that sends \"pressed\" when clicked or, in focus, activated by Return or Space. CheckBox, CheckButton, ToolButton, MenuButton and OptionButton derive from it; TextureButton, like it, derives from BaseButton." },
	{ "BaseButton", "What every button shares: pressed and toggle states, the \"pressed\" and \"toggled\" signals, disabling and the action mode (on press or on release)." },
	{ "LineEdit", "A one-line text field: typing, selection, the clipboard, a maximum length and secret (password) mode; sends \"text_changed\" and, on Return, \"text_entered\"." },
	{ "TextEdit", "A multi-line text editor with selection, undo, search and syntax colours." },
	{ "Container", "A control that places its child controls itself, again whenever one of them changes its minimum size; the box, grid, margin and other containers derive from it." },
	{ "Panel", "A control that draws the theme's panel style box behind whatever is placed over it." },
	{ "Range", "The base of sliders, scroll bars, spin boxes and progress bars: a value between a minimum and a maximum less the page, that sends \"value_changed\" when it changes. The step is how far a slider's or a spin box's keys, wheel and arrows move it; `set_val` and dragging do not snap the value to it (`set_rounded_values(true)` rounds it to whole numbers)." },
	{ "Popup", "A control shown above the others until it is closed (`popup`, `popup_centered`); the base of dialogs and menus." },
	{ "PopupMenu", "A popup list of items (text, icons, check marks, separators, submenus) that sends \"item_pressed\" with the id of the item chosen: the id given to `add_item(text, id)`, or for an item added without one the next number of a count from 0 kept by the menu (which does not skip the ids given)." },
	{ "AcceptDialog", "A window with a text and an OK button that sends \"confirmed\" when it is pressed (`popup_centered()` shows it with OK in focus; Return or Space presses the button in focus). Every other way out closes it without \"confirmed\": the close button of its title bar, a cancel button (`add_cancel`), Escape and a click outside it. So keep what OK is to keep in a handler of \"confirmed\", and put what every close is to do in one of \"popup_hide\". Tab moves between the dialog's buttons and the title bar's close button, which takes the focus as every button does but draws no mark of it (a TextureButton without a focused texture): Return there closes the dialog as a click on it would, without \"confirmed\". `get_close_button().set_focus_mode(Control.FOCUS_CLICK)` keeps Tab off it, `get_close_button().set_focused_texture(picture)` gives it a mark." },
	{ "CollisionObject2D", "The base of the 2D physics nodes (bodies and areas): its shapes, given by CollisionShape2D or CollisionPolygon2D children or added with `add_shape`, and its picking by the mouse: while it is visible and pickable (`set_pickable`, on by default) and its viewport picks objects (the root does unless physics/enable_object_picking is false), a mouse or touch event over a shape calls `_input_event(viewport, event, shape)` and sends \"input_event\", and the mouse coming and going sends \"mouse_enter\" and \"mouse_exit\"." },
	{ "PhysicsBody2D", "The base of the 2D bodies: its layer mask (the layers it is in) and collision mask (the layers it looks at): two objects meet when the layer mask of either shares a bit with the collision mask of the other. `add_collision_exception_with(body)` keeps one body from meeting another." },
	{ "StaticBody2D", "A 2D body that never moves by itself: floors, walls, platforms. It may report a constant velocity to what touches it (a conveyor belt)." },
	{ "RigidBody2D", "A 2D body the physics server moves: gravity, impulses (`apply_impulse`), forces, friction and bounce. Read its state in `_integrate_forces(state)` to change it safely during the step. It sends \"body_enter\" and \"body_exit\" for the bodies it touches only with both `set_contact_monitor(true)` and `set_max_contacts_reported(n)` above 0 (0 by default)." },
	{ "KinematicBody2D", "A 2D body moved by a script: `move(motion)` moves it until it hits something and returns what is left of the motion; `is_colliding()`, `get_collision_normal()` and `get_collider()` then tell what was hit, and `test_move` asks without moving. The base of a player character." },
	{ "Area2D", "A 2D region that moves nothing and reports what enters and leaves it (\"body_enter\", \"body_exit\", \"area_enter\", \"area_exit\"). It changes the gravity and damping of the bodies inside it only while its space override mode is on (`set_space_override_mode(Physics2DServer.AREA_SPACE_OVERRIDE_COMBINE)` or `AREA_SPACE_OVERRIDE_REPLACE`); it is off by default." },
	{ "CollisionShape2D", "Gives the 2D body or area it is a child of one shape: the Shape2D it holds (`set_shape`), placed by the node's own position, rotation and scale. The parent reads its shape nodes only when one of them changes (a new shape, a change inside the shape, a new trigger flag, a move, its removal), not when one is added, so the order matters: add the node to its body first, then give it its shape (`body.add_child(node)`, then `node.set_shape(shape)`). A node given its shape before it is added gives the body no shape, and nothing reports it: the body meets nothing until that node, or another shape node of the body, changes. `add_shape(shape, transform)` on the body gives it a shape without a node. A scene saved from the body stores the shapes the body has, and loads with them. The node also draws its shape, translucent." },
	{ "CollisionObject", "The base of the 3D physics nodes (bodies and areas): the shapes it collides with, given by CollisionShape children or added with `add_shape`." },
	{ "StaticBody", "A 3D body that never moves by itself: floors and walls." },
	{ "RigidBody", "A 3D body the physics server moves under gravity, impulses and forces." },
	{ "KinematicBody", "A 3D body moved by a script with `move(motion)`, which stops just short of the first thing in the way and returns what is left of the motion; `is_colliding()`, `get_collision_normal()` and `get_collider()` then tell what was hit. `can_move_to(position)` tests the target place only, not the way there." },
	{ "Area", "A 3D region that reports the bodies that enter and leave it (\"body_enter\", \"body_exit\"; not other areas). It changes the gravity inside it only while its space override mode is on (`set_space_override_mode(PhysicsServer.AREA_SPACE_OVERRIDE_COMBINE)` or `AREA_SPACE_OVERRIDE_REPLACE`); it is off by default." },
	{ "SamplePlayer", "Plays the short sounds (Sample resources) of its SampleLibrary by name, several at once on its voices (`play(\"ping\")`); not positioned in space." },
	{ "SamplePlayer2D", "Plays the samples of its library from its place in the 2D scene: louder and panned by where it is against the centre of the view of a viewport that listens (the root does; another with `set_as_audio_listener_2d(true)`)." },
	{ "StreamPlayer", "Plays one long sound stream (an Ogg Vorbis, Speex or Musepack resource), music for instance: `play`, `stop`, looping, volume and pause; `seek_pos` and `get_length` work on Ogg Vorbis only (a Speex or Musepack stream ignores the seek and has a length of 0)." },
	{ "EventPlayer", "Plays sequenced music (a tracker module: IT, XM, S3M or MOD) with its volume, per-channel volumes and pitch and tempo scales. The tracker playback has no pause or seek: `set_paused` is stored but holds nothing, and `seek_pos` only warns." },
	{ "AnimationPlayer", "Plays Animation resources, by name, on properties and methods of the nodes around it: `play(\"open\")`, blending, queues, speed and the \"finished\" signal. A track's path is taken from the player's root, not from the player: the root is `..`, the player's parent, by default (`set_root` changes it, `root/root` saves it). So with the player a child of the node it animates, that node's scale is the track `.:transform/scale`, and `..:transform/scale` scales the node above it (the whole level, say)." },
	{ "HTTPClient", "An HTTP/1.1 client that works step by step: it starts no thread and every step happens inside a call, so a game calls it from `_process` (or from a loop that waits between the calls), in this order:\n\n"
					"1. `connect(host, port)` (`ssl` true for TLS, which verifies the host unless `verify_host` is false): the status (`get_status()`) becomes STATUS_RESOLVING for a host name, STATUS_CONNECTING for an address.\n"
					"2. `poll()` until the status is STATUS_CONNECTED; STATUS_CANT_RESOLVE, STATUS_CANT_CONNECT and STATUS_SSL_HANDSHAKE_ERROR end there.\n"
					"3. `request(method, url, headers, body)`, only while STATUS_CONNECTED: `method` is METHOD_GET, METHOD_POST..., `url` the path on the host (\"/scores?top=10\"), `headers` a StringArray of lines such as \"Accept: text/plain\" (a Host line, and for a body a Content-Length line, are added). The status becomes STATUS_REQUESTING.\n"
					"4. `poll()` until the status leaves STATUS_REQUESTING: STATUS_BODY when a body follows, STATUS_CONNECTED when none does. Then `has_response()` is true, `get_response_code()` is the answer's code (RESPONSE_OK is 200) and `get_response_headers()` or `get_response_headers_as_dictionary()` gives its headers, once: reading them empties them. `get_response_body_length()` is the body's Content-Length (0 for a chunked body, `is_response_chunked()`).\n"
					"5. While the status is STATUS_BODY, `read_response_body_chunk()` gives the next piece of the body as a RawArray: at most `set_read_chunk_size` bytes (4096 by default), or one chunk of a chunked body; it is empty while nothing new has come (`poll()` reads no body: ask again later, and in a loop wait between the calls). After the last piece the status is STATUS_CONNECTED again, and the next `request` goes over the same connection.\n"
					"6. `close()`.\n\n"
					"A lost connection gives STATUS_CONNECTION_ERROR (STATUS_DISCONNECTED when it ends inside a body). `send_body_text` and `send_body_data` send nothing: a request's body is its fourth argument. `set_blocking_mode(true)` makes every read wait for its bytes." },
	{ "Timer", "Counts down its wait time and sends \"timeout\"; once (one shot) or again and again, started with `start()` or by itself each time it becomes ready in a tree (autostart)." },
	{ "Camera", "A point of view in 3D: a viewport draws its 3D world through its one current camera, and without one draws only its clear colour. A camera becomes current with `make_current()`, or on entering the tree with its saved `current` property true (a camera made current before its scene is packed saves it so). A viewport that becomes ready with cameras and none current makes the first one current: the main scene's camera so, but not that of a scene added to the running tree later, whose viewport (the root) was ready long before; give such a scene a camera saved current, or call `make_current()` in its `_ready`. When the current camera leaves the tree, another camera of its viewport becomes current, if there is one. The projection is perspective (`set_perspective`, the field of view in degrees) or orthogonal (`set_orthogonal`, the size seen)." },
	{ "Camera2D", "Makes the view follow it in 2D: the one current camera of a viewport centres (or anchors) the view on itself, within limits, with a zoom." },
	{ "TileMap", "A grid of cells, each holding a tile of its TileSet by number (`set_cell(x, y, tile)`); it draws the tiles' pictures and gives each cell the collision shapes, occluders and navigation polygons of its tile." },
	{ "TileSet", "The kinds of tile a TileMap uses, by number: each with a picture (a texture and a region of it), collision shapes, an occluder and a navigation polygon." },
	{ "RayCast", "A ray from the node's origin to `cast_to` (in its own space; one unit down, `Vector3(0, -1, 0)`, by default), cast every physics step, that keeps the nearest body it hits for `is_colliding()`, `get_collider()` and `get_collision_point()`. It starts disabled: until `set_enabled(true)` (or a scene saved with `enabled` on) it casts nothing and `is_colliding()` stays false." },
	{ "RayCast2D", "A ray from the node's origin to `cast_to` (in its own space; 50 pixels down, `Vector2(0, 50)`, by default), cast every physics step, that keeps the nearest body of its layer mask it hits for `is_colliding()`, `get_collider()` and `get_collision_point()`. It starts disabled: until `set_enabled(true)` (or a scene saved with `enabled` on) it casts nothing and `is_colliding()` stays false." },
	{ "Sprite", "A 2D node that draws a texture (or one frame of a sheet of frames), centred or not, flipped and tinted." },
	{ "CanvasLayer", "Draws the 2D nodes below it on a layer of its own, unmoved by the scene's cameras: the layers draw in the order of their numbers (`set_layer`), the scene's own at 0, so the default 1 draws over it and a negative one under it. The place of a game's score and menus." },
	{ "Viewport", "A surface that the nodes below it draw into, with its own 2D canvas and 3D world: the scene tree's root is the window's; another can render into a texture." },
	{ "SceneTree", "The main loop of a game: it holds the nodes of the scene, runs their callbacks frame by frame and step by step, dispatches input, pauses (`set_pause`), groups nodes (`get_nodes_in_group`) and ends the game (`quit()`). A node reaches it with `get_tree()`." },
	{ "MainLoop", "What the program runs. A script that extends it gets `init()` once, then `iteration(delta)` every fixed step and `idle(delta)` every frame until one of them returns true, then `finish()`; a script run with `-script` extends it (or SceneTree)." },
	{ "Input", "The input state of the moment, for any script: whether an action, key or mouse button is held (`is_action_pressed(\"jump\")`), the mouse's speed and mode, joysticks and the accelerometer." },
	{ "InputMap", "The named input actions of the [input] settings and the events bound to each; scripts can add and change them." },
	{ "OS", "The platform: the window (size, title, fullscreen), the command line, time and dates, the process, frame rate and time scale, and the folders of the user's data." },
	{ "Globals", "The project's settings (engine.cfg) while the game runs: read with `get(\"display/width\")`, changed with `set`; `save` writes back to engine.cfg the settings read from it and those marked with `set_persisting(name, true)`, not others a script added; also turns a \"res://\" path into a file of the system and back." },
	{ "Resource", "The base of data that lives in files and is shared: textures, sounds, scenes, scripts, materials. A resource is counted: it lives while something holds it. `load(path)` gives the same resource for the same path while it lives; ResourceSaver writes one." },
	{ "Texture", "A picture the visual server holds, as nodes and controls draw it; its size and drawing flags (filter, repeat, mipmaps)." },
	{ "ImageTexture", "A texture made from an Image: loaded from a picture file, made with `create_from_image`, or changed with `set_data`." },
	{ "PackedScene", "A saved scene: `pack(node)` stores a node and those it owns, `instance()` makes a new copy of them. What a scene file loads as: a binary \".scn\", or an \".xscn\" or \".xml\" text file that holds a scene (an \".xml\" file loads as whatever resource it holds)." },
	{ "Script", "A script's code as a resource: `set_script(script)` gives an object its behaviour; a RIVoduda script also makes objects of its class with `new()`." },
	{ "Sample", "A short sound held in memory, with its mix rate and loop: 8- or 16-bit PCM, mono or stereo, or mono IMA ADPCM (`create(format, stereo, length)`); a WAV file loads as PCM." },
	{ "SampleLibrary", "Samples by name, for the sample players (`add_sample(name, sample)`), each with a volume in dB and a pitch scale (`sample_set_volume_db`, `sample_set_pitch_scale`) that a player applies over its own when it plays the sample." },
	{ "Font", "A bitmap font: its pictures and the place of each character on them, with the line's height and ascent." },
	{ "Theme", "The look of the controls below the one it is set on: style boxes, fonts, icons, colours and constants by control type and name." },
	{ "Animation", "Tracks of keyed values in time: a property of a node, a transform or a method call per track, played by an AnimationPlayer." },
};
// clang-format on

// The description of p_class, or the empty text.
static String class_description(const String &p_class) {
	// A linear search in table order. For "Node2D" the first record, "Node", is not equal and the
	// second is, so the loop ends there; for a name without a record, such as "Object", it passes
	// over the whole table. The names in the table are all different, so the order of the records
	// does not affect the result. If a name were entered twice, the upper record would win and the
	// lower one would never be returned. The range-based loop takes its bounds from the array, so
	// a new record needs no count or end marker.
	for (const ClassNote &note : class_notes) {
		// The String has to be the left operand, as here: its comparison looks at the characters
		// of the literal, while two plain const char pointers would be compared by address.
		// Equality of the whole name also keeps "Area" from being answered with the text of
		// "Area2D", which stands above it in the table; a test for a common beginning would make
		// the result depend on the order of the records.
		if (p_class == note.cls)
			return String::utf8(note.text);
	}
	// Reached when no record has the name, which is an ordinary outcome and not an error: nothing
	// is reported, and the caller tells it by the text being empty. A record whose text was ""
	// would look the same to the caller as no record at all, so a class without a description is
	// better left out of the table. An empty p_class ends here too, since every record has a name.
	return String();
}

#endif // VARLO_TOOLS_CLASS_REFERENCE_CLASS_NOTES_H
