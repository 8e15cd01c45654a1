// Volumetric clouds: their users fetch the techniques they need themselves.
//@file Volumetric Clouds
