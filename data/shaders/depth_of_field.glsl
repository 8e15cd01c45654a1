// Depth of field: every technique is optional and none is written yet.
//@file Depth of Field
//@declare DofPower DofZ DofRange
