// A moving average of the closes drawn over the prices; its period is the first parameter.
var obj = {
    name: "Overlay Average",
    overlay: true,
    curves: [{ title: "Average", style: 0 }],
    parameters: [{ name: "Period", defaultValue: 5 }],
    exec: function () {
        var period = parseInt(obj.parameters[0].value);
        var closes = Plot.close();
        var n = closes.length;
        var out = [];
        for (var i = 0; i + period <= n; ++i) {
            var sum = 0;
            for (var k = 0; k < period; ++k)
                sum += Plot.close(i + k);
            out.push(sum / period);
        }
        return [out];
    }
};
