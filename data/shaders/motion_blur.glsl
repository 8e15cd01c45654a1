// Motion blur: every technique is optional and none is written yet.
//@file Motion Blur
//@declare MotionScale_2
