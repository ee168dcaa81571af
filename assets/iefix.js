// iefix.js - goes with the banner rotator of Quorvex.
// Older browsers start an embedded movie only after a click on it; writing each OBJECT element
// anew makes them start it at once. Other browsers are left alone.
(function () {
  if (!document.documentMode || !document.getElementsByTagName) return;
  var objects = document.getElementsByTagName("object");
  for (var i = 0; i < objects.length; i++) {
    var o = objects[i];
    if (o.outerHTML) o.outerHTML = o.outerHTML;
  }
})();
