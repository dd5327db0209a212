[vertex]
// A textured quad given in clip space. The rasterizer keeps an object of
// this program but never builds or draws with it; the stages are a plain
// copy so that the program still compiles when asked to.

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

attribute highp vec4 vertex_attrib; // attrib:0
attribute vec2 uv_in; // attrib:4

varying vec2 uv_out;

void main() {
	uv_out = uv_in;
	gl_Position = vertex_attrib;
}





[fragment]

#ifdef USE_GLES_OVER_GL
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

uniform sampler2D texture;

varying vec2 uv_out;

void main() {
	gl_FragColor = texture2D(texture, uv_out);
}
