[fragment] 
COLOR=vec4(1);
[vertex]
