// Cloud layers of the sky.
//@file Layered Clouds
//@declare CL
//@tech Clouds{1,2,3,4}[F] vs=Quad ps=Placeholder placeholder
