// The second click of a double-click on a button of the boot failure or the removal's last screens
// reaches nothing.
import { OTHER_END_SCREENS, doubleClicks } from './press-screens.mjs';

doubleClicks('double-clicks on the boot failure and the removal finish and failure screens', OTHER_END_SCREENS);
