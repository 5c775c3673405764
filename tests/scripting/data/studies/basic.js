// One line in a pane of its own: the three newest values 3, 2, 1.
var obj = {
    name: "Basic",
    curves: [{ title: "Line" }],
    parameters: [
        { name: "Period", defaultValue: 14 },
        { name: "Factor", defaultValue: 2.5 }
    ],
    outputNames: ["Line"],
    help: function () { return "<b>Basic</b> draws three values."; },
    exec: function () { return [[3, 2, 1]]; }
};
