/*************************************************************************/
/*  register_scene_types.cpp                                             */
/*************************************************************************/
#include "scene/register_scene_types.h"

#include "core/globals.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "drivers/texture_file_loader.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/joints_2d.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/2d/navigation2d.h"
#include "scene/2d/navigation_polygon.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/particles_2d.h"
#include "scene/2d/path_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/sample_player_2d.h"
#include "scene/2d/screen_button.h"
#include "scene/2d/sound_player_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/tile_map.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/3d/area.h"
#include "scene/3d/baked_light_instance.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/immediate_geometry.h"
#include "scene/3d/interpolated_camera.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/navigation.h"
#include "scene/3d/navigation_mesh.h"
#include "scene/3d/particles.h"
#include "scene/3d/path.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/portal.h"
#include "scene/3d/position_3d.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/quad.h"
#include "scene/3d/ray_cast.h"
#include "scene/3d/room_instance.h"
#include "scene/3d/scenario_fx.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_player.h"
#include "scene/3d/spatial_sample_player.h"
#include "scene/3d/spatial_stream_player.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/test_cube.h"
#include "scene/3d/vehicle_body.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/3d/visual_instance.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/animation/tween.h"
#include "scene/audio/event_player.h"
#include "scene/audio/sample_player.h"
#include "scene/audio/sound_room_params.h"
#include "scene/audio/stream_player.h"
#include "scene/gui/base_button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/button_array.h"
#include "scene/gui/button_group.h"
#include "scene/gui/center_container.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/control.h"
#include "scene/gui/dialogs.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/reference_frame.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/split_container.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/texture_frame.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/tree.h"
#include "scene/gui/video_player.h"
#include "scene/io/resource_format_image.h"
#include "scene/io/resource_format_wav.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/animation.h"
#include "scene/resources/audio_stream_gibberish.h"
#include "scene/resources/audio_stream_mpc.h"
#include "scene/resources/audio_stream_ogg_vorbis.h"
#include "scene/resources/audio_stream_resampled.h"
#include "scene/resources/audio_stream_speex.h"
#include "scene/resources/bit_mask.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/curve.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/environment.h"
#include "scene/resources/font.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/sample.h"
#include "scene/resources/sample_library.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shader_graph.h"
#include "scene/resources/shape.h"
#include "scene/resources/shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "scene/resources/sphere_shape.h"
#include "scene/resources/style_box.h"
#include "scene/resources/surface_tool.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "scene/resources/tile_set.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"

// The scene-level file formats (images as textures, WAV samples, bit maps,
// themes, shader text) are created, kept and added to the loader registry in
// that order, followed by the default theme; the WAV, theme and shader
// loaders and the theme join at the marked places with their classes. Only
// the classes that exist are registered, in the order the full list keeps,
// and the later ones join at the marked places.

namespace {

// These eight pointers record the loaders made here, and the code that made them also deletes
// them. Null means not registered. Registration tests only the image pointer and takes it to stand
// for the whole set, so the eight have to be filled together and dropped together.
ResourceFormatLoaderImage *register_scene_image_loader = nullptr;
ResourceFormatLoaderWAV *register_scene_wav_loader = nullptr;
ResourceFormatLoaderAudioStreamOGGVorbis *register_scene_ogg_loader = nullptr;
ResourceFormatLoaderAudioStreamMPC *register_scene_mpc_loader = nullptr;
ResourceFormatLoaderAudioStreamSpeex *register_scene_speex_loader = nullptr;
ResourceFormatLoaderBitMap *register_scene_bitmap_loader = nullptr;
ResourceFormatLoaderTheme *register_scene_theme_loader = nullptr;
ResourceFormatLoaderShader *register_scene_shader_loader = nullptr;

// The texture the driver-level texture file loaders (DDS, PVR) return.
RES register_scene_make_texture(const Image &p_image, uint32_t p_flags) {
	// The Ref keeps the new texture alive while the image is copied into it, and the returned RES
	// takes its own reference before this one goes out of scope. A raw pointer returned from here
	// would leave nobody counting it.
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(p_image, p_flags);
	return texture;
}

// Out of the registry first, then deleted: a loader deleted while still
// listed would be asked for the next file.
template <class T>
void register_scene_drop_loader(T *&r_loader) {
	// Null means never registered or already dropped, so a second unregistration, or one without a
	// registration before it, leaves the loader registry alone.
	if (!r_loader)
		return;
	ResourceLoader::remove_resource_format_loader(r_loader);
	// T is the loader's own class, not the common base, so the delete runs the right destructor
	// for each of the eight types. That is why this is a template and not a function taking a base
	// pointer.
	memdelete(r_loader);
	// The parameter is a reference, so this clears the file-level pointer itself. If it kept the
	// old address, the next registration would take the loaders as present and add none, and the
	// next unregistration would delete the same loader twice.
	r_loader = nullptr;
}

} // namespace

// Sets up the names, the file loaders, the texture hook and the default theme, then enters the
// classes group by group. The OS singleton has to exist before the call, as it is used without a
// test; Globals may be missing, and then the OK/Cancel order of the dialogs is not set from here.
// May be called again: the loaders are guarded, while the other steps run each time.
void register_scene_types() {
	// Runs before all other steps here, and its counterpart runs after all others in
	// unregister_scene_types, so the shared names exist for the whole time the theme and the
	// classes are set up and for as long as the theme is being cleared.
	SceneStringNames::create();
	Node::init_node_hrcr();

	// A second registration (tests register once per case) keeps the loaders
	// it made: new ones would pile up in the registry, which holds 64.
	if (!register_scene_image_loader) {
		// Each loader is stored in its pointer and then added to the registry, so that
		// unregister_scene_types can find it again. One pass takes 8 of the 64 places: without the
		// guard, eight passes would fill the registry (8 * 8 = 64) even if it held nothing else,
		// and the ninth would find no room.
		register_scene_image_loader = memnew(ResourceFormatLoaderImage);
		ResourceLoader::add_resource_format_loader(register_scene_image_loader);
		register_scene_wav_loader = memnew(ResourceFormatLoaderWAV);
		ResourceLoader::add_resource_format_loader(register_scene_wav_loader);
		// The three audio stream loaders stand between the WAV and the bit map loader. A loader
		// added to this block also needs a pointer above and a drop call in
		// unregister_scene_types, or it stays listed after the others are gone.
		register_scene_ogg_loader = memnew(ResourceFormatLoaderAudioStreamOGGVorbis);
		ResourceLoader::add_resource_format_loader(register_scene_ogg_loader);
		register_scene_mpc_loader = memnew(ResourceFormatLoaderAudioStreamMPC);
		ResourceLoader::add_resource_format_loader(register_scene_mpc_loader);
		register_scene_speex_loader = memnew(ResourceFormatLoaderAudioStreamSpeex);
		ResourceLoader::add_resource_format_loader(register_scene_speex_loader);
		register_scene_bitmap_loader = memnew(ResourceFormatLoaderBitMap);
		ResourceLoader::add_resource_format_loader(register_scene_bitmap_loader);
		register_scene_theme_loader = memnew(ResourceFormatLoaderTheme);
		ResourceLoader::add_resource_format_loader(register_scene_theme_loader);
		register_scene_shader_loader = memnew(ResourceFormatLoaderShader);
		ResourceLoader::add_resource_format_loader(register_scene_shader_loader);
	}
	// Outside the guard because it is a plain assignment that can be repeated without piling
	// anything up. The hook lets the driver-level loaders return a texture without naming a scene
	// class; it holds until unregister_scene_types sets it back to null.
	ResourceFormatTextureFile::texture_maker = register_scene_make_texture;

	// Before any scene class: a control may be made as soon as its class is.
	make_default_theme();

	// From here on, register_type enters a class that can be created by its name, and
	// register_virtual_type one that is known to the registry but cannot be created that way. A
	// base class meant only for inheriting takes the second form; using the first on a class with
	// pure virtual methods would not compile.
	ObjectTypeDB::register_type<Object>();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<Viewport>();
	// Virtual because a render target texture means nothing without its viewport: the constructor
	// takes the Viewport whose size and texture RID it reads. Users get one from
	// Viewport::get_render_target_texture instead of creating it by name.
	ObjectTypeDB::register_virtual_type<RenderTargetTexture>();
	ObjectTypeDB::register_type<Timer>();
	ObjectTypeDB::register_type<CanvasLayer>();
	ObjectTypeDB::register_type<CanvasModulate>();
	ObjectTypeDB::register_type<ResourcePreloader>();
	ObjectTypeDB::register_type<AnimationPlayer>();
	ObjectTypeDB::register_type<Tween>();
	ObjectTypeDB::register_type<AnimationTreePlayer>();
	ObjectTypeDB::register_type<SamplePlayer>();
	ObjectTypeDB::register_type<StreamPlayer>();
	ObjectTypeDB::register_type<EventPlayer>();
	// The shared base of the 2D sound players is virtual, and the player after it is the one a
	// scene can hold. SpatialPlayer plays the same part for the two 3D players that follow it.
	ObjectTypeDB::register_virtual_type<SoundPlayer2D>();
	ObjectTypeDB::register_type<SamplePlayer2D>();
	ObjectTypeDB::register_virtual_type<SpatialPlayer>();
	ObjectTypeDB::register_type<SpatialSamplePlayer>();
	ObjectTypeDB::register_type<SpatialStreamPlayer>();
	ObjectTypeDB::register_type<SoundRoomParams>();
	ObjectTypeDB::register_virtual_type<VideoStream>();
	ObjectTypeDB::register_type<VideoPlayer>();

	// Registering this many classes is one long run on the calling thread. The four yields between
	// the groups give other threads a turn; they register nothing themselves.
	OS::get_singleton()->yield();

	// The GUI classes join here (from ButtonGroup to MarginContainer, with
	// "EmptyControl" made an alias of Control right after it), then the 3D
	// node classes (from Spatial to MeshLibrary).
	ObjectTypeDB::register_type<ButtonGroup>();
	// Stands before Control although it derives from it. That works because registering a class
	// brings its parents into the registry too, so the order of these lines need not follow the
	// inheritance.
	ObjectTypeDB::register_virtual_type<BaseButton>();
	ObjectTypeDB::register_type<Control>();
	// The first name is the alias and the second the class that answers for it: a scene that asks
	// for "EmptyControl" gets a Control. The target is given as a string, so the compiler will not
	// notice if Control is renamed.
	ObjectTypeDB::add_compatibility_type("EmptyControl", "Control");
	ObjectTypeDB::register_type<Button>();
	ObjectTypeDB::register_type<ToolButton>();
	ObjectTypeDB::register_type<CheckBox>();
	ObjectTypeDB::register_type<CheckButton>();
	ObjectTypeDB::register_type<TextureButton>();
	ObjectTypeDB::register_type<MenuButton>();
	ObjectTypeDB::register_type<OptionButton>();
	// A pattern that returns for ScrollBar, Slider, Separator, BoxContainer and SplitContainer:
	// the base is virtual, and its horizontal and vertical forms are the classes that can be
	// created. A new pair of this kind should keep the base virtual.
	ObjectTypeDB::register_virtual_type<ButtonArray>();
	ObjectTypeDB::register_type<HButtonArray>();
	ObjectTypeDB::register_type<VButtonArray>();
	ObjectTypeDB::register_type<Label>();
	ObjectTypeDB::register_type<LineEdit>();
	ObjectTypeDB::register_type<Panel>();
	ObjectTypeDB::register_type<Popup>();
	ObjectTypeDB::register_type<PopupPanel>();
	ObjectTypeDB::register_type<PopupMenu>();
	ObjectTypeDB::register_type<WindowDialog>();
	ObjectTypeDB::register_type<PopupDialog>();
	ObjectTypeDB::register_type<AcceptDialog>();
	ObjectTypeDB::register_type<ConfirmationDialog>();
	ObjectTypeDB::register_type<FileDialog>();
	ObjectTypeDB::register_type<Tabs>();
	ObjectTypeDB::register_type<TabContainer>();
	ObjectTypeDB::register_type<ColorPicker>();
	ObjectTypeDB::register_type<ColorPickerButton>();
	ObjectTypeDB::register_type<GraphNode>();
	ObjectTypeDB::register_type<GraphEdit>();
	// Unlike the scroll bar and slider bases after it, Range is a full type and can be created by
	// itself.
	ObjectTypeDB::register_type<Range>();
	ObjectTypeDB::register_virtual_type<ScrollBar>();
	ObjectTypeDB::register_type<HScrollBar>();
	ObjectTypeDB::register_type<VScrollBar>();
	ObjectTypeDB::register_virtual_type<Slider>();
	ObjectTypeDB::register_type<HSlider>();
	ObjectTypeDB::register_type<VSlider>();
	ObjectTypeDB::register_type<SpinBox>();
	ObjectTypeDB::register_type<TextEdit>();
	// An item belongs to the Tree that creates it and has no use outside one, so it is virtual,
	// while Tree is a full type.
	ObjectTypeDB::register_virtual_type<TreeItem>();
	ObjectTypeDB::register_type<Tree>();
	ObjectTypeDB::register_type<RichTextLabel>();
	ObjectTypeDB::register_type<ProgressBar>();
	ObjectTypeDB::register_type<TextureProgress>();
	ObjectTypeDB::register_type<TextureFrame>();
	ObjectTypeDB::register_virtual_type<Separator>();
	ObjectTypeDB::register_type<HSeparator>();
	ObjectTypeDB::register_type<VSeparator>();
	ObjectTypeDB::register_type<Container>();
	ObjectTypeDB::register_virtual_type<BoxContainer>();
	ObjectTypeDB::register_type<HBoxContainer>();
	ObjectTypeDB::register_type<VBoxContainer>();
	ObjectTypeDB::register_type<GridContainer>();
	ObjectTypeDB::register_type<CenterContainer>();
	ObjectTypeDB::register_type<PanelContainer>();
	ObjectTypeDB::register_virtual_type<SplitContainer>();
	ObjectTypeDB::register_type<HSplitContainer>();
	ObjectTypeDB::register_type<VSplitContainer>();
	ObjectTypeDB::register_type<ReferenceFrame>();
	ObjectTypeDB::register_type<ScrollContainer>();
	ObjectTypeDB::register_type<MarginContainer>();

	ObjectTypeDB::register_type<Spatial>();
	ObjectTypeDB::register_type<Skeleton>();
	ObjectTypeDB::register_type<BoneAttachment>();
	// Virtual base of the things drawn in 3D, such as MeshInstance. Light and SpriteBase3D below
	// are virtual for the same reason: a scene holds one of their concrete kinds, for example an
	// OmniLight or a Sprite3D.
	ObjectTypeDB::register_virtual_type<VisualInstance>();
	ObjectTypeDB::register_type<Camera>();
	ObjectTypeDB::register_type<MeshInstance>();
	ObjectTypeDB::register_type<MultiMeshInstance>();
	ObjectTypeDB::register_type<InterpolatedCamera>();
	ObjectTypeDB::register_type<TestCube>();
	ObjectTypeDB::register_type<ImmediateGeometry>();
	ObjectTypeDB::register_type<Quad>();
	ObjectTypeDB::register_virtual_type<Light>();
	ObjectTypeDB::register_type<DirectionalLight>();
	ObjectTypeDB::register_type<OmniLight>();
	ObjectTypeDB::register_type<SpotLight>();
	ObjectTypeDB::register_type<Position3D>();
	ObjectTypeDB::register_type<Room>();
	ObjectTypeDB::register_type<Portal>();
	ObjectTypeDB::register_type<BakedLightInstance>();
	ObjectTypeDB::register_type<BakedLightSampler>();
	ObjectTypeDB::register_type<VisibilityNotifier>();
	ObjectTypeDB::register_type<VisibilityEnabler>();
	ObjectTypeDB::register_virtual_type<SpriteBase3D>();
	ObjectTypeDB::register_type<Sprite3D>();
	ObjectTypeDB::register_type<AnimatedSprite3D>();
	// Virtual, yet central to input: 3D picking casts whatever its ray hits to this class, so
	// bodies and areas receive their pointer events through it.
	ObjectTypeDB::register_virtual_type<CollisionObject>();
	ObjectTypeDB::register_type<StaticBody>();
	ObjectTypeDB::register_type<RigidBody>();
	ObjectTypeDB::register_type<KinematicBody>();
	ObjectTypeDB::register_type<VehicleBody>();
	ObjectTypeDB::register_type<VehicleWheel>();
	ObjectTypeDB::register_type<RayCast>();
	ObjectTypeDB::register_type<Area>();
	ObjectTypeDB::register_type<ProximityGroup>();
	ObjectTypeDB::register_type<CollisionShape>();
	ObjectTypeDB::register_type<CollisionPolygon>();
	// Only the five concrete joints after it can be created; the base lacks a constraint of its
	// own.
	ObjectTypeDB::register_virtual_type<Joint>();
	ObjectTypeDB::register_type<PinJoint>();
	ObjectTypeDB::register_type<HingeJoint>();
	ObjectTypeDB::register_type<SliderJoint>();
	ObjectTypeDB::register_type<ConeTwistJoint>();
	ObjectTypeDB::register_type<Generic6DOFJoint>();
	ObjectTypeDB::register_type<Particles>();
	ObjectTypeDB::register_type<Path>();
	ObjectTypeDB::register_type<PathFollow>();
	ObjectTypeDB::register_type<Navigation>();
	// A resource, listed here beside the nodes that use it. SpriteFrames, OccluderPolygon2D and
	// NavigationPolygon are placed likewise, so a resource class may have to be looked for among
	// the nodes.
	ObjectTypeDB::register_type<NavigationMesh>();
	ObjectTypeDB::register_type<NavigationMeshInstance>();
	ObjectTypeDB::register_type<WorldEnvironment>();

	OS::get_singleton()->yield();

	// Every dialog reads whether OK and Cancel swap places; the platform
	// decides the default.
	if (Globals::get_singleton())
		AcceptDialog::set_swap_ok_cancel(GLOBAL_DEF("display/swap_ok_cancel", OS::get_singleton()->get_swap_ok_cancel()));

	// The sound players, the 2D node classes and the shader, material, mesh
	// and shape resources join here (CollisionShape disabled after
	// EventPlayer, CollisionShape2D and CollisionPolygon2D after
	// BackBufferCopy; "Shader", "ParticleSystemMaterial" and
	// "UnshadedMaterial" made aliases after MaterialShader).
	// (The sound players, up to EventPlayer, come before these.)
	ObjectTypeDB::register_type<CanvasItemMaterial>();
	// Already in the registry at this point, brought in as the parent of Control in the GUI group.
	// The line states that it is virtual; Control and Node2D are the forms to create.
	ObjectTypeDB::register_virtual_type<CanvasItem>();
	// Earlier 2D classes such as CanvasModulate have brought Node2D in as a parent, but that alone
	// does not make it creatable by name. This line does, so it is needed even though the class is
	// already known.
	ObjectTypeDB::register_type<Node2D>();
	ObjectTypeDB::register_type<Particles2D>();
	ObjectTypeDB::register_type<ParticleAttractor2D>();
	ObjectTypeDB::register_type<Sprite>();
	ObjectTypeDB::register_type<ViewportSprite>();
	ObjectTypeDB::register_type<SpriteFrames>();
	ObjectTypeDB::register_type<AnimatedSprite>();
	ObjectTypeDB::register_type<Position2D>();
	// The 2D counterpart of CollisionObject: point picking casts each hit to it. PhysicsBody2D is
	// virtual as well and groups the three bodies after it, while Area2D derives from the
	// collision object directly.
	ObjectTypeDB::register_virtual_type<CollisionObject2D>();
	ObjectTypeDB::register_virtual_type<PhysicsBody2D>();
	ObjectTypeDB::register_type<StaticBody2D>();
	ObjectTypeDB::register_type<RigidBody2D>();
	ObjectTypeDB::register_type<KinematicBody2D>();
	ObjectTypeDB::register_type<Area2D>();
	ObjectTypeDB::register_type<RayCast2D>();
	ObjectTypeDB::register_type<VisibilityNotifier2D>();
	ObjectTypeDB::register_type<VisibilityEnabler2D>();
	ObjectTypeDB::register_type<Polygon2D>();
	ObjectTypeDB::register_type<Light2D>();
	ObjectTypeDB::register_type<LightOccluder2D>();
	ObjectTypeDB::register_type<OccluderPolygon2D>();
	ObjectTypeDB::register_type<YSort>();
	ObjectTypeDB::register_type<BackBufferCopy>();
	ObjectTypeDB::register_type<CollisionShape2D>();
	ObjectTypeDB::register_type<CollisionPolygon2D>();
	// Virtual like its 3D counterpart, with three concrete joints after it.
	ObjectTypeDB::register_virtual_type<Joint2D>();
	ObjectTypeDB::register_type<PinJoint2D>();
	ObjectTypeDB::register_type<GrooveJoint2D>();
	ObjectTypeDB::register_type<DampedSpringJoint2D>();
	ObjectTypeDB::register_type<Camera2D>();
	ObjectTypeDB::register_type<TileMap>();
	ObjectTypeDB::register_type<ParallaxBackground>();
	ObjectTypeDB::register_type<ParallaxLayer>();
	ObjectTypeDB::register_type<TouchScreenButton>();
	ObjectTypeDB::register_type<RemoteTransform2D>();

	// Virtual, because a shader has to be of one kind: material or canvas item.
	ObjectTypeDB::register_virtual_type<Shader>();
	ObjectTypeDB::register_type<MaterialShader>();
	ObjectTypeDB::register_type<CanvasItemShader>();
	// "Shader" is also the name of the virtual class above, which cannot be created. The alias
	// makes a request for that name yield a MaterialShader, so files that name the base still
	// load.
	ObjectTypeDB::add_compatibility_type("Shader", "MaterialShader");
	// Follows the split of Shader: a virtual base and one graph class for each of the two kinds.
	// Material below is virtual too, with FixedMaterial and ShaderMaterial as the forms to create.
	ObjectTypeDB::register_virtual_type<ShaderGraph>();
	ObjectTypeDB::register_type<MaterialShaderGraph>();
	ObjectTypeDB::register_type<CanvasItemShaderGraph>();
	ObjectTypeDB::register_virtual_type<Material>();
	ObjectTypeDB::register_type<FixedMaterial>();
	ObjectTypeDB::register_type<ShaderMaterial>();
	ObjectTypeDB::register_type<Mesh>();
	// SurfaceTool and MeshDataTool are helpers for building and editing meshes, not resources to
	// be saved. They are full types so that scripts can create them.
	ObjectTypeDB::register_type<SurfaceTool>();
	ObjectTypeDB::register_type<MeshDataTool>();
	ObjectTypeDB::register_type<MultiMesh>();

	OS::get_singleton()->yield();

	ObjectTypeDB::register_type<World>();
	ObjectTypeDB::register_type<Environment>();
	ObjectTypeDB::register_type<World2D>();
	ObjectTypeDB::register_type<RoomBounds>();
	ObjectTypeDB::register_type<BakedLight>();

	// The common base of what can be drawn as an image. RenderTargetTexture has already brought it
	// in as its parent; ImageTexture, the next line, is the class that register_scene_make_texture
	// returns.
	ObjectTypeDB::register_virtual_type<Texture>();
	ObjectTypeDB::register_type<ImageTexture>();
	ObjectTypeDB::register_type<AtlasTexture>();
	ObjectTypeDB::register_type<LargeTexture>();
	ObjectTypeDB::register_type<CubeMap>();
	ObjectTypeDB::register_type<Animation>();
	ObjectTypeDB::register_type<Font>();
	// The style, theme and audio resources join here.
	ObjectTypeDB::register_virtual_type<StyleBox>();
	ObjectTypeDB::register_type<StyleBoxEmpty>();
	ObjectTypeDB::register_type<StyleBoxTexture>();
	ObjectTypeDB::register_type<StyleBoxFlat>();
	ObjectTypeDB::register_type<StyleBoxImageMask>();
	// The default theme was built before this line and the style boxes above were reached, so
	// make_default_theme has to construct such objects directly and cannot count on creating them
	// by name.
	ObjectTypeDB::register_type<Theme>();
	ObjectTypeDB::register_type<BitMap>();
	ObjectTypeDB::register_type<TileSet>();
	ObjectTypeDB::register_type<Sample>();
	ObjectTypeDB::register_type<SampleLibrary>();
	// Two virtual levels: AudioStream is the general base and AudioStreamResampled the one for
	// streams that are converted to the output rate. The Ogg Vorbis, MPC and Speex classes below
	// match the three stream loaders added at the top.
	ObjectTypeDB::register_virtual_type<AudioStream>();
	ObjectTypeDB::register_virtual_type<AudioStreamResampled>();
	ObjectTypeDB::register_type<AudioStreamGibberish>();
	ObjectTypeDB::register_type<AudioStreamOGGVorbis>();
	ObjectTypeDB::register_type<AudioStreamMPC>();
	ObjectTypeDB::register_type<AudioStreamSpeex>();
	// Both event stream classes are virtual, and no concrete one is registered in this function,
	// so EventPlayer can be created here but not a stream for it.
	ObjectTypeDB::register_virtual_type<EventStream>();
	ObjectTypeDB::register_virtual_type<EventStreamPlayback>();
	// The 2D shape, path and navigation resources join here.
	ObjectTypeDB::register_virtual_type<Shape2D>();
	// The eight concrete 2D shapes. Their base has a line of its own above, while the 3D shapes
	// further down do without one.
	ObjectTypeDB::register_type<LineShape2D>();
	ObjectTypeDB::register_type<SegmentShape2D>();
	ObjectTypeDB::register_type<RayShape2D>();
	ObjectTypeDB::register_type<CircleShape2D>();
	ObjectTypeDB::register_type<RectangleShape2D>();
	ObjectTypeDB::register_type<CapsuleShape2D>();
	ObjectTypeDB::register_type<ConvexPolygonShape2D>();
	ObjectTypeDB::register_type<ConcavePolygonShape2D>();
	// The 3D collision shapes.
	// Shape enters the registry as their parent only.
	ObjectTypeDB::register_type<RayShape>();
	// With no line for Shape, the base can be looked up as a parent but not created by name, which
	// is all that a class without geometry of its own needs.
	ObjectTypeDB::register_type<SphereShape>();
	ObjectTypeDB::register_type<BoxShape>();
	ObjectTypeDB::register_type<CapsuleShape>();
	ObjectTypeDB::register_type<PlaneShape>();
	ObjectTypeDB::register_type<ConvexPolygonShape>();
	ObjectTypeDB::register_type<ConcavePolygonShape>();
	// Curve2D serves the 2D path nodes a few lines down; Curve3D serves Path, which was registered
	// with the 3D nodes. The lines from Path2D on mix nodes with the resource NavigationPolygon.
	ObjectTypeDB::register_type<Curve2D>();
	ObjectTypeDB::register_type<Curve3D>();
	ObjectTypeDB::register_type<PolygonPathFinder>();
	ObjectTypeDB::register_type<Path2D>();
	ObjectTypeDB::register_type<PathFollow2D>();
	ObjectTypeDB::register_type<Navigation2D>();
	ObjectTypeDB::register_type<NavigationPolygon>();
	ObjectTypeDB::register_type<NavigationPolygonInstance>();

	OS::get_singleton()->yield();

	// Scenes name their node classes, and this entry comes almost at the end, so loading a scene
	// belongs after register_scene_types has returned. The loaders are listed much earlier, but a
	// file read in between could name a class that is not there yet.
	ObjectTypeDB::register_type<PackedScene>();
	ObjectTypeDB::register_type<SceneTree>();
}

// Takes back the theme, the loaders, the texture hook and the names, but not the classes: nothing
// here removes an entry from ObjectTypeDB. A later register_scene_types therefore runs its
// register calls over classes that are already known.
void unregister_scene_types() {
	// First, while the shared names still exist, since the theme was built after them and its
	// objects may use them as they go.
	clear_default_theme();
	// The order of these eight calls is free, as each touches only its own loader, but none may be
	// left out. Once the image pointer is null the next registration makes all eight anew and
	// would overwrite a pointer still in use, leaving its old loader listed with no way to drop
	// it.
	register_scene_drop_loader(register_scene_image_loader);
	register_scene_drop_loader(register_scene_wav_loader);
	register_scene_drop_loader(register_scene_ogg_loader);
	register_scene_drop_loader(register_scene_mpc_loader);
	register_scene_drop_loader(register_scene_speex_loader);
	register_scene_drop_loader(register_scene_bitmap_loader);
	register_scene_drop_loader(register_scene_theme_loader);
	register_scene_drop_loader(register_scene_shader_loader);
	// The drivers' loaders are not dropped here, so the hook is cleared to keep them from making
	// scene textures after this point. The next registration sets it again.
	ResourceFormatTextureFile::texture_maker = nullptr;
	// Last, mirroring its place at the start of register_scene_types: the steps above may still
	// need the names.
	SceneStringNames::free();
}
