// Every recalculation fails with an error object.
var obj = {
    name: "Throwing",
    curves: [{ title: "Never" }],
    exec: function () { throw new Error("oops"); }
};
