<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Corvane automation</title>
<link rel="stylesheet" href="css/automation.css">
<script src="js/automation.js" defer></script>
</head>
<body>
<header class="topbar">
<div class="title">{%Title%}</div>
<div id="connection" class="connection" role="status">Connecting...</div>
</header>
<nav id="navigation" class="tabs" aria-label="Pictures">{%Navigation%}</nav>
<div id="message" class="message" role="alert" hidden></div>
<main class="layout">
<section class="pictures" aria-label="Installation">
<div id="picture" class="picture">{%Map%}</div>
</section>
<aside class="lists">
<section class="panel sensors">{%SensorsHeader%}{%SensorsTemperatures%}</section>
<section class="panel relays">{%RelaysHeader%}{%Relays%}</section>
</aside>
</main>
<footer class="footer">Corvane automation {%Version%}</footer>
</body>
</html>
