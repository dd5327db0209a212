#!/usr/bin/env python3
# Prints the reference of a project's settings, docs/settings.md, from what
# the engine registers: every `GLOBAL_DEF("section/key", default)` of the
# sources (the call that gives a setting its default and makes it known),
# with the settings the start-up reads without a default of its own and
# those registered from a table of names (TABLE_REGISTERED).
#
#   python3 tools/class_reference/settings_reference.py <source root> > docs/settings.md
#
# The tests run it and compare its output with the committed file. A
# setting's type comes from its default as written (a number with a point
# is a float, true/false a bool, text in quotes a String, Color(...) a
# Color...); a default worked out at run time is shown as the expression the
# engine evaluates. What each setting does is the line written for it below
# (SETTING_NOTES), else the comment above its registration.

import os
import re
import sys

DEF_RE = re.compile(r'\b_?GLOBAL_DEF\(\s*"([^"]+)"\s*,\s*')

# What each setting does, in a line; a setting the sources register without
# a line here shows the comment above its registration, if any.
SETTING_NOTES = {
    'application/name': 'The window\'s title, and the name of the folder "user://" stands for (see use_shared_user_dir); without a name, "user://" is the project\'s own folder.',
    'application/main_scene': 'The scene the game starts with (a "res://" path), unless the command line names one.',
    'application/main_loop_type': 'The class of the main loop when it is not a SceneTree (empty: SceneTree).',
    'application/icon': 'A PNG or WebP picture for the window\'s icon.',
    'application/boot_splash': 'A PNG picture shown while the game loads, in place of the built-in one.',
    'application/boot_splash_fullsize': 'Whether the boot picture is stretched over the whole window.',
    'application/boot_bg_color': 'The colour around the boot picture.',
    'application/target_fps': 'The most frames drawn a second; 0 draws as many as the machine can.',
    'application/auto_accept_quit': 'Whether closing the window ends the game at once (else the main loop is told and decides).',
    'application/disable_stdout': 'Whether the game\'s own printed lines are left out (as with -quiet); reports still show.',
    'application/use_shared_user_dir': 'Whether "user://" is `~/.varlo/app_userdata/<name>` (else `~/.<name>`), `<name>` being application/name; the program makes the folder when it starts.',
    'display/width': 'The window\'s width in pixels.',
    'display/height': 'The window\'s height in pixels.',
    'display/fullscreen': 'Whether the window covers the screen.',
    'display/resizable': 'Whether the user can resize the window.',
    'display/test_width': 'A window width that replaces display/width when not 0 (the view keeps display/width\'s size).',
    'display/test_height': 'A window height that replaces display/height when not 0.',
    'display/driver': 'The video driver (the program\'s -vd option overrides it).',
    'display/orientation': 'The screen orientation a handheld device is asked for: landscape, portrait and their reverses, sensor.',
    'display/stretch_mode': 'How the game\'s view fits a window of another size: "disabled", "2d" (drawn at the window\'s size, scaled) or "viewport" (drawn at the game\'s size, then scaled).',
    'display/stretch_aspect': 'Whether a stretched view keeps its proportions: "ignore", "keep", "keep_width" or "keep_height".',
    'display/emulate_touchscreen': 'Whether the mouse stands for a touch screen.',
    'display/tooltip_delay': 'Seconds the mouse rests on a control before its tooltip shows.',
    'display/text_edit_idle_detect_sec': 'Seconds without typing after which a TextEdit closes the step that undo takes back.',
    'core/message_queue_size_kb': 'The room of the queue of deferred calls and signals, in KiB.',
    'core/packet_stream_peer_max_buffer_po2': 'The largest packet a PacketPeerStream takes, as a power of 2 of bytes.',
    'image_loader/filter': 'Whether a picture loaded as a texture is smoothed when drawn larger or smaller (false keeps pixel art sharp). A file named after the picture with ".flags" added (`hero.png.flags`) overrides these three for it, with lines `filter=false`, `gen_mipmaps=true`, `repeat=true` (also `anisotropic`, `tolinear`).',
    'image_loader/gen_mipmaps': 'Whether a picture loaded as a texture gets mipmaps (its ".flags" file overrides it, see filter).',
    'image_loader/repeat': 'Whether a picture loaded as a texture repeats past its edges (its ".flags" file overrides it, see filter).',
    'debug/image_load_times': 'Whether the time each picture takes to load is printed.',
    'remote_fs/page_size': 'The bytes of one page the remote file system reads (-rfs).',
    'remote_fs/page_read_ahead': 'The pages the remote file system reads ahead.',
    'remote_fs/max_pages': 'The pages the remote file system keeps.',
    'ssl/config': 'An OpenSSL configuration file for TLS connections.',
    'script/encryption_key': 'The key of encrypted compiled scripts, as hexadecimal text.',
    'render/aabb_random_points': 'The points tried when the bounds of a particles system are estimated.',
    'render/thread_textures_prealloc': 'Textures the render thread makes ahead, so that a texture can be made without waiting for it.',
    'render/thread_meshes_prealloc': 'Meshes the render thread makes ahead.',
    'rasterizer/max_render_elements': 'The most 3D elements drawn in a frame.',
    'rasterizer/skeleton_buffer_size_kb': 'The room for skinned meshes\' vertices, in KiB.',
    'rasterizer/use_fragment_lighting': 'Whether 3D lighting is worked out per pixel (else per vertex).',
    'rasterizer/shadow_filter': 'How shadow maps are filtered: 0 none, 1 PCF5, 2 PCF13, 3 ESM.',
    'rasterizer/fp16_framebuffer': 'Whether HDR drawing uses 16-bit floating-point frame buffers.',
    'rasterizer/trilinear_mipmap_filter': 'Whether textures are filtered between their mipmaps.',
    'rasterizer/anisotropic_filter_level': 'The anisotropic filter\'s level for textures that ask for it.',
    'rasterizer/max_shadow_buffer_size': 'The largest shadow map, in pixels a side.',
    'rasterizer/use_pixel_snap': 'Whether 2D drawing is snapped to whole pixels.',
    'rasterizer/debug_shadow_maps': 'Whether the shadow maps are shown over the frame.',
    'rasterizer/debug_hdr': 'Whether the HDR luminance is shown over the frame.',
    'rasterizer/framebuffer_shrink': 'A factor the 3D frame buffer is made smaller by.',
    'rasterizer/blur_buffer_size': 'The side of the glow\'s blur buffer, in pixels.',
    'rasterizer/luminance_buffer_size': 'The side of the HDR luminance buffer, in pixels.',
    'display/swap_ok_cancel': 'Whether dialogs put OK on the right and Cancel on the left.',
    'audio/driver': 'The audio driver ("PulseAudio", "ALSA"; the program\'s -ad option overrides it).',
    'audio/mixer_interp': 'How the mixer resamples: "raw", "linear", "cubic".',
    'audio/use_chorus_reverb': 'Whether the mixer\'s chorus and reverb are on.',
    'audio/stream_volume_scale': 'The volume of the stream players, times their own.',
    'audio/fx_volume_scale': 'The volume of the sample players, times their own.',
    'audio/event_voice_volume_scale': 'The volume of the event (tracker music) players, times their own.',
    'audio/mixer_latency': 'The mixer\'s step, in milliseconds.',
    'audio/output_latency': 'The audio driver\'s buffer, in milliseconds.',
    'audio/stream_buffering_ms': 'How much of a stream is decoded ahead, in milliseconds.',
    'physics/fixed_fps': 'Physics steps (and fixed-process calls) a second; at least 1. A step lasts 1 / fixed_fps seconds times the time scale (OS.set_time_scale); the physics servers take steps of 0.000001 to 1000 seconds: a shorter one waits and is taken with the next ones once they add up to 0.000001 (no time is lost), a longer one is shortened to 1000 (reported once).',
    'physics/enable_object_picking': 'Whether the mouse picks the physics objects under it ("input_event" of collision objects).',
    'physics/sleep_threshold_linear': 'The speed below which a 3D body may fall asleep.',
    'physics/sleep_threshold_angular': 'The turning speed (radians a second) below which a 3D body may fall asleep.',
    'physics_2d/default_gravity': 'The strength of the 2D world\'s gravity, in pixels a second per second.',
    'physics_2d/default_gravity_vector': 'The direction of the 2D world\'s gravity.',
    'physics_2d/default_density': 'The 2D world\'s default damping (linear and angular) of bodies.',
    'physics_2d/bp_hash_table_size': 'The size of the 2D broad phase\'s hash table.',
    'physics_2d/cell_size': 'The side of a cell of the 2D broad phase\'s grid, in pixels.',
    'render/default_clear_color': 'The colour behind everything drawn.',
    'render/shadows_enabled': 'Whether the 3D lights cast their shadows.',
    'render/thread_model': 'How the visual server runs: 0 on the main thread unlocked, 1 on the main thread with locks (2, a thread of its own, is taken as 1; the program\'s -rthread option overrides it).',
    'render/room_cull_enabled': 'Whether rooms and portals hide what cannot be seen.',
    'render/light_discard_enabled': 'Whether lights far from what they light are left out.',
    'render/mipmap_policy': 'Which textures get mipmaps: 0 any that asks, 1 those whose sides are powers of 2, 2 none.',
    'locale/translations': 'The translations loaded when the game starts, as "res://" paths of PO files or Translation resources (`translations=["res://fr.po", "res://de.po"]`); `translations_fr` (and `translations_fr_CA`) are loaded as well when the locale is that language. `tr("KEY")` then gives the text of the locale.',
    'locale/translation_remaps': 'Files loaded in place of others in some locales: a dictionary from a "res://" path to a list of "path:locale" (`{"res://title.png": ["res://title_fr.png:fr"]}`).',
    'remap/all': 'Files loaded in place of others in every locale: pairs of "res://" paths in one list, each path followed by the one loaded instead (`all=["res://a.png", "res://b.png"]`).',
    'remap/X11': 'The same as remap/all, read after it, on the X11 platform only.',
    'locale/fallback': 'The language of the translations used where none matches the user\'s.',
    'locale/test': 'A locale to run the game in instead of the user\'s, for testing translations.',
    'debug/verbose_stdout': 'Whether the engine prints its verbose lines (as with -v).',
    'debug/print_fps': 'Whether the frames per second are printed once a second.',
    'debug/print_metrics': 'Whether the frame\'s measurements are printed once a second.',
    'debug/script_max_call_stack': 'The depth of script calls the debugger keeps; at least 1024.',
    'gui/incr_search_max_interval_msec': 'Milliseconds between key presses that a Tree\'s search by typing takes as one word.',
    'ssl/certificates': 'A file of trusted certificates for TLS connections, instead of the system\'s.',
}

# The defaults that the engine works out when it registers them, as the X11
# platform gives them (a setting registered in several places keeps the
# first registration's default, which is this one).
EFFECTIVE = {
    'display/width': ('int', '800'),
    'display/height': ('int', '600'),
    'display/fullscreen': ('bool', 'false'),
    'display/resizable': ('bool', 'true'),
    'display/driver': ('String', '"GLES2"'),
    'display/swap_ok_cancel': ('bool', 'false'),
    'audio/driver': ('String', '"PulseAudio" (the first of the platform\'s drivers)'),
    'audio/mixer_latency': ('int', '10'),
    'audio/output_latency': ('int', '25'),
    'application/boot_bg_color': ('Color', 'the value of render/default_clear_color'),
    'core/message_queue_size_kb': ('int', '1024'),
    'debug/print_fps': ('bool', 'false (true with -v)'),
    'physics/sleep_threshold_angular': ('float', '0.139626 (8 degrees)'),
    'physics_2d/bp_hash_table_size': ('int', '4096'),
    'physics_2d/cell_size': ('int', '128'),
    'physics_2d/default_density': ('float', '0.1'),
    'rasterizer/max_render_elements': ('int', '4096'),
    'rasterizer/skeleton_buffer_size_kb': ('int', '2048'),
    'render/thread_model': ('int', '1'),
    'display/stretch_mode': ('String', '"disabled"'),
    'display/stretch_aspect': ('String', '"ignore"'),
    'application/auto_accept_quit': ('bool', 'true'),
    'render/default_clear_color': ('Color', 'Color(0.3, 0.3, 0.3, 1.0)'),
}

# Settings the start-up reads without registering a default; the [input]
# and [autoload] sections are told of in the page's introduction.
READ_ONLY = {
    'application/name': ('String', '(none)'),
    'application/disable_stdout': ('bool', 'false'),
    'application/use_shared_user_dir': ('bool', 'true'),
    'locale/translations': ('StringArray', '(none)'),
    'locale/translation_remaps': ('Dictionary', '(none)'),
    'remap/all': ('StringArray', '(none)'),
    'remap/X11': ('StringArray', '(none)'),
}

# Settings registered through a table of their own, whose names the search
# for `GLOBAL_DEF("...")` above does not see (scene/io/resource_format_image.cpp).
TABLE_REGISTERED = {
    'image_loader/filter': ('bool', 'true'),
    'image_loader/gen_mipmaps': ('bool', 'true'),
    'image_loader/repeat': ('bool', 'false'),
}


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def source_files(root):
    for top in ('core', 'scene', 'servers', 'drivers', 'modules', 'main', 'platform'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    yield os.path.join(folder, name)


def argument_end(text, at):
    """The index of the ')' or ',' that ends the argument starting at `at`."""
    depth = 0
    for i in range(at, len(text)):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                return i
            depth -= 1
        elif c == ',' and depth == 0:
            return i
    return len(text)


def value_type(expr):
    if expr in ('true', 'false'):
        return 'bool', expr
    if re.fullmatch(r'-?\d+', expr):
        return 'int', expr
    if re.fullmatch(r'-?\d+\.\d*f?', expr):
        return 'float', expr.rstrip('f')
    if re.fullmatch(r'"[^"]*"', expr):
        return 'String', expr
    if expr == 'String()':
        return 'String', '""'
    m = re.fullmatch(r'(Color|Vector2|Vector3)\((.*)\)', expr)
    if m:
        return m.group(1), expr
    m = re.fullmatch(r'int\((.*)\)', expr)
    if m:
        return 'int', 'set by the engine: `%s`' % m.group(1)
    return '', 'set by the engine: `%s`' % expr


def comment_above(text, at):
    line_start = text.rfind('\n', 0, at) + 1
    lines, end = [], line_start - 1
    while end > 0:
        start = text.rfind('\n', 0, end) + 1
        line = text[start:end].strip()
        if not line.startswith('//'):
            break
        lines.insert(0, line.lstrip('/').strip())
        end = start - 1
    text = ' '.join(lines)
    m = re.match(r'(.*?[.!?])(\s|$)', text)
    return m.group(1) if m else text


def main():
    root = sys.argv[1]
    settings = {}  # name -> {(type, default)} and comments
    for path in source_files(root):
        text = read(path)
        rel = os.path.relpath(path, root)
        for m in DEF_RE.finditer(text):
            if text[max(0, m.start() - 8):m.start()].strip().endswith('define'):
                continue
            end = argument_end(text, m.end())
            kind, default = value_type(' '.join(text[m.end():end].split()))
            entry = settings.setdefault(m.group(1), {'values': set(), 'comment': '', 'files': set()})
            entry['values'].add((kind, default))
            entry['files'].add(rel)
            if not entry['comment']:
                entry['comment'] = comment_above(text, m.start())
    for name, (kind, default) in list(READ_ONLY.items()) + list(TABLE_REGISTERED.items()):
        settings.setdefault(name, {'values': {(kind, default)}, 'comment': '', 'files': set()})
    for name, value in EFFECTIVE.items():
        if name in settings:
            settings[name]['values'] = {value}

    out = []
    out.append('# Settings reference')
    out.append('')
    out.append('The settings a project\'s "engine.cfg" can give, as the engine registers them. This file is')
    out.append('generated by `tools/class_reference/settings_reference.py` from the sources and checked by the tests;')
    out.append('do not edit it by hand. After a change, regenerate it from the repository root with')
    out.append('`python3 tools/class_reference/settings_reference.py . > docs/settings.md`.')
    out.append('')
    out.append('"engine.cfg" holds sections in brackets and `key=value` lines under them: the setting `key` of')
    out.append('the section `[display]` is named "display/key" here and by `Globals.get("display/key")`. A value is')
    out.append('written as the engine\'s text syntax writes it (`60`, `0.5`, `true`, `"text"`, `Color(0.3,0.3,0.3,1)`,')
    out.append('or `#87b5d9` for a colour). A setting left out takes its default. An "override.cfg" beside "engine.cfg",')
    out.append('in the same form, is read after it, and the settings it gives win. Besides those below, two sections')
    out.append('hold names of the project\'s own:')
    out.append('')
    out.append('- `[input]`: one input action a line, the events that send it (`jump=[key(Space), key(Up)]`);')
    out.append('  scripts ask about the action by its name (`ev.is_action("jump")`, `Input.is_action_pressed("jump")`).')
    out.append('  An event is `key(Name)` or `key(Name, mods)`, `mods` the letters of the keys held with it')
    out.append('  (C Control, S Shift, A Alt, M Meta: `key(Z, C)` is Control+Z); `mbutton(device, button)` (1 the')
    out.append('  left button, 2 the right, 3 the middle); `jbutton(device, button)`; `jaxis(device, axis)`. A key\'s')
    out.append('  name is a letter or digit (`A`, `7`) or the name of a key (`Space`, `Return`, `Escape`, `Tab`, `Left`,')
    out.append('  `Up`, `PageUp`, `F1`...), in any case; a name the engine does not know binds no key, without a')
    out.append('  report. For `ev.is_action` the keys held must be exactly the event\'s: `key(Space)` is not the')
    out.append('  action while Shift is held; `Input.is_action_pressed` asks only whether the key is down.')
    out.append('  Every project also has the actions the controls use, which a line of the same name')
    out.append('  replaces: `ui_accept` (Return, Enter, Space, joystick button 0), `ui_cancel` (Escape, button 1),')
    out.append('  `ui_focus_next` (Tab), `ui_focus_prev` (Shift+Tab), `ui_left`, `ui_right`, `ui_up`, `ui_down`')
    out.append('  (the arrow keys, buttons 14, 15, 12, 13), `ui_page_up`, `ui_page_down` (PageUp, PageDown).')
    out.append('- `[autoload]`: one node a line, made when the game starts and kept at `/root/<name>` across')
    out.append('  the scenes (`game="res://scripts/game.kl"`: a script that extends a Node class, or a scene).')
    out.append('')
    out.append('A project may keep the same settings in "engine.cfb" instead, the binary form the engine writes.')
    out.append('It is read only when the folder holds no "engine.cfg" ("override.cfg" is read after it too). A')
    out.append('damaged "engine.cfb" in a project folder (cut short, with a length past its end, with bytes after')
    out.append('its last entry, or with a name that is not UTF-8) stops the start-up: the program reports what is')
    out.append('wrong, names the file (and the entry) and exits with status 255, rather than run the project')
    out.append('without those settings or the project of a folder above. Replace the file with a good one, or')
    out.append('remove it and give the folder an "engine.cfg", which is always read before any "engine.cfb". An')
    out.append('entry whose value cannot be read is reported and left out, and the entries after it are read; a')
    out.append('name ends at its first zero byte.')
    out.append('')
    sections = {}
    for name in settings:
        sections.setdefault(name.split('/')[0], []).append(name)
    for section in sorted(sections):
        out.append('## [%s]' % section)
        out.append('')
        out.append('| key | type | default | what it does |')
        out.append('|---|---|---|---|')
        for name in sorted(sections[section]):
            entry = settings[name]
            values = sorted(entry['values'])
            kinds = sorted({k for k, _ in values if k})
            defaults = ' or '.join(d.replace('|', '\\|') for _, d in values)
            note = SETTING_NOTES.get(name) or ('' if '.' in section else entry['comment'])
            if '.' in section and not note:
                # "display.iOS/driver": a platform's own form of a setting.
                plain, platform = section.split('.', 1)
                note = 'On %s, in place of %s/%s; not read on X11.' % (platform, plain, name.split('/', 1)[1])
            if len(values) > 1:
                note = (note + ' ' if note else '') + '(Registered with different defaults in %s: each part of the engine takes its own until the project sets it.)' % ', '.join('`%s`' % f for f in sorted(entry['files']))
            out.append('| `%s` | %s | %s | %s |' % (name.split('/', 1)[1], ' or '.join(kinds) or 'any', defaults, note.replace('|', '\\|')))
        out.append('')
    sys.stdout.write('\n'.join(out))


if __name__ == '__main__':
    main()
