[params]
tint = #ff8040
scale = 1.5
flip = true
n = vec3(1,2,3)
m = xform()
t = tex()
[vertex]
VERTEX = SRC_VERTEX;
[fragment]
DIFFUSE = vec3(1,0,0);
