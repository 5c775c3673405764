// A script that computes something but leaves no study object behind.
var study = {
    name: "Not A Study",
    curves: [{ title: "Lost" }],
    exec: function () { return [[1, 2, 3]]; }
};
