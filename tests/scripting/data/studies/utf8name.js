// The name is not ASCII: the file must be read as UTF-8.
var obj = { name: "Élan €", curves: [], exec: function () { return []; } };
